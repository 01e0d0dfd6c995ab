// The debug log. Each connection writes through its own DebugLogClient; clients that name the same file share it.
// Any thread may write through any client. The list's lock is taken before a file's.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/list.h"
#include "utils/message_arg.h"
#include "utils/message_source.h"
#include "utils/os/lock.h"
#include "utils/ref.h"

namespace qv {

struct DateNames;
class DebugLogFile;

// The log files in use. The list holds no references: a file leaves it with its last client.
struct c_client_log {
    // Guards the list and every release of a file, so that nobody can find a file whose count has reached 0.
    CriticalSection lock;
    NodeList<DebugLogFile> files;
};

// What the log needs of the global client, which must outlive every log client it owns.
class DebugLogOwner {
public:
    [[nodiscard]] virtual c_client_log& log_files() = 0;
    [[nodiscard]] virtual const MessageSource& log_messages() const = 0;
    [[nodiscard]] virtual const DateNames& log_date_names() const = 0;

    // The debug-message hook. It is called, with no lock of the log held, only while the owner says it has one.
    [[nodiscard]] virtual bool has_debug_hook() const = 0;
    virtual void call_debug_hook(void* context, const char* text) = 0;

protected:
    ~DebugLogOwner() = default;
};

// What the connection parameters ask for. Either of the two switches the log on.
struct DebugLogSettings {
    const char* log_file = nullptr;
    bool debug = false;
};

class DebugLogClient final : public RefCounted, public ListNode {
public:
    // The context is handed to the debug-message hook with each line.
    explicit DebugLogClient(DebugLogOwner* owner = nullptr, void* callback_context = nullptr);

    // Switches to the shared file of that name, or to none for null, and takes the owner when it has none yet. False
    // when memory is exhausted. Neither this nor `detach` may run while another thread writes through this client.
    [[nodiscard]] bool attach(DebugLogOwner& owner, const char* file_name);
    void detach();

    void set_enabled(bool enabled) { enabled_ = enabled; }

    // Switched on, or the owner has a debug-message hook.
    [[nodiscard]] bool enabled() const;

    // Lines carry this number once it is not 0.
    void set_connection_number(uint32_t number) { connection_number_ = number; }
    [[nodiscard]] uint32_t connection_number() const { return connection_number_; }

    void set_callback_context(void* context) { callback_context_ = context; }
    [[nodiscard]] DebugLogOwner* owner() const { return owner_; }

    // One line to the file, when there is one, and the unchanged text to the hook. While the file cannot be opened,
    // each line shows a message box instead.
    void write(std::string_view text) const;

    // A numbered message as one line, cut to what a MessageBuffer holds; nothing while the log is off.
    void write_message(msg number, MsgArgs arguments) const;

    template <class... Args>
    void write(msg number, const Args&... arguments) const {
        write_message(number, std::array<MsgArg, sizeof...(Args)>{MsgArg{arguments}...});
    }

private:
    ~DebugLogClient() override;

    void report_open_failure(int error_number) const;

    DebugLogOwner* owner_;
    Ref<DebugLogFile> file_;
    std::atomic<void*> callback_context_;
    std::atomic<uint32_t> connection_number_ = 0;
    std::atomic<bool> enabled_ = false;
};

// A client that is switched off and has neither file nor owner; null when memory is exhausted.
[[nodiscard]] Ref<DebugLogClient> debug_log_client_new();

// Null when memory is exhausted. The file is not opened before the first line.
[[nodiscard]] Ref<DebugLogClient> debug_log_client_create(const DebugLogSettings& settings, DebugLogOwner& owner,
                                                          void* callback_context = nullptr);

// The client's operations for callers that may have none: a null client is a log that is switched off.
[[nodiscard]] bool debug_log_enabled(const DebugLogClient* client);
void debug_log_write(const DebugLogClient* client, std::string_view text);

template <class... Args>
void debug_log_write(const DebugLogClient* client, msg number, const Args&... arguments) {
    if (client != nullptr) client->write(number, arguments...);
}

// As debug_log_write, but the hook too receives a final newline, provided that a buffer of `size` bytes would have
// room for it and the terminator.
void debug_log_text(const DebugLogClient* client, std::string_view text, size_t size = message_size);

// One line to every file and to standard output. It allocates nothing, calls no hook and shows no box, so it can
// report that memory is exhausted.
void debug_log_broadcast(c_client_log& log, std::string_view text);

}  // namespace qv

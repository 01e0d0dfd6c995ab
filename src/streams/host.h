// The services that the host installs for the whole process, and the logging of the streams and transport layers.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "streams/notifier.h"
#include "utils/debug_log.h"
#include "utils/memory.h"
#include "utils/message_arg.h"
#include "utils/message_source.h"
#include "utils/os/lock.h"
#include "utils/ref.h"

namespace qv {

struct a_strm_host_callbacks {
    void* (*allocate)(size_t size) = nullptr;
    void (*free)(void* block) = nullptr;
    void* (*reallocate)(void* block, size_t size) = nullptr;
    void (*write_log)(const DebugLogClient* log, std::string_view text) = nullptr;
    void (*write_log_2)(const DebugLogClient* log, std::string_view text) = nullptr;
    bool (*log_enabled)(const DebugLogClient* log) = nullptr;
    void (*write_global)(c_client_log* context, std::string_view text) = nullptr;
    c_client_log* context = nullptr;
};

// The library's own allocator and debug log, with `log_files` as the global log. In force until others are set.
[[nodiscard]] a_strm_host_callbacks strm_standard_host_callbacks(c_client_log* log_files);

// False, changing nothing, when a function is missing. No thread of the streams layer may be running.
[[nodiscard]] bool strm_set_host_callbacks(const a_strm_host_callbacks& callbacks);

// A terminated copy; null when memory is exhausted.
[[nodiscard]] MemPtr<char[]> strm_strdup(std::string_view text);

// The source of the numbered messages below; while there is none their texts are empty.
[[nodiscard]] const MessageSource* strm_message_source();
void strm_set_message_source(const MessageSource* source);

template <class... Args>
[[nodiscard]] std::array<MsgArg, sizeof...(Args)> strm_args(const Args&... arguments) {
    return {MsgArg{arguments}...};
}

// Formats into `out` without allocating.
std::string_view strm_format_v(MessageBuffer& out, msg number, MsgArgs arguments);

template <class... Args>
[[nodiscard]] std::string strm_msg_text(msg number, const Args&... arguments) {
    MessageBuffer text;
    return std::string{strm_format_v(text, number, strm_args(arguments...))};
}

// Logging through the host's callbacks. Every log may be null.

[[nodiscard]] bool strm_log_enabled(const DebugLogClient* log);
void strm_host_log_text(const DebugLogClient* log, std::string_view text);
void strm_global_log_text(std::string_view text);

enum class log_sink : uint8_t { first, second, global };
void strm_log_msg_v(log_sink sink, const DebugLogClient* log, msg number, MsgArgs arguments);

template <class... Args>
void strm_log_msg(const DebugLogClient* log, msg number, const Args&... arguments) {
    strm_log_msg_v(log_sink::first, log, number, strm_args(arguments...));
}

template <class... Args>
void strm_log_msg_if_enabled(const DebugLogClient* log, msg number, const Args&... arguments) {
    if (strm_log_enabled(log)) strm_log_msg(log, number, arguments...);
}

template <class... Args>
void strm_log_msg_sink2(const DebugLogClient* log, msg number, const Args&... arguments) {
    strm_log_msg_v(log_sink::second, log, number, strm_args(arguments...));
}

template <class... Args>
void strm_global_log_msg(msg number, const Args&... arguments) {
    strm_log_msg_v(log_sink::global, nullptr, number, strm_args(arguments...));
}

// Logging through the controller, as the ports and their connections do.

struct strm_logger {
    c_strm_controller& controller;
};

void strm_logger_text(strm_logger logger, const DebugLogClient* log, std::string_view text);
void strm_logger_text_if_enabled(strm_logger logger, const DebugLogClient* log, std::string_view text);
void strm_log_message_v(strm_logger logger, const DebugLogClient* log, msg number, MsgArgs arguments);

template <class... Args>
void strm_log_message(strm_logger logger, const DebugLogClient* log, msg number, const Args&... arguments) {
    strm_log_message_v(logger, log, number, strm_args(arguments...));
}

// Formats nothing while the log is off.
template <class... Args>
void strm_debug_message(strm_logger logger, const DebugLogClient* log, msg number, const Args&... arguments) {
    if (strm_log_enabled(log)) strm_log_message(logger, log, number, arguments...);
}

// A connection's log, which one thread may drop while others are writing to it.
class SharedLog {
public:
    [[nodiscard]] Ref<DebugLogClient> get() const;
    void set(DebugLogClient* log);

private:
    mutable CriticalSection lock_;
    Ref<DebugLogClient> log_;
};

}  // namespace qv

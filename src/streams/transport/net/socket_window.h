// A port's window thread, which turns the socket library's window messages into calls of the port's connections.
#pragma once

#include <atomic>
#include <cstdint>

#include "streams/transport/net/socket.h"
#include "utils/hash_table.h"
#include "utils/os/event.h"
#include "utils/os/lock.h"
#include "utils/os/thread.h"
#include "utils/ref.h"

namespace qv {

enum class socket_event : uint16_t { readable = FD_READ, writable = FD_WRITE, closed = FD_CLOSE };

class SocketListener {
public:
    // On the window thread. An event may be stale, or even meant for an earlier socket with the same handle.
    virtual void on_socket_event(socket_event event) = 0;

protected:
    // What a listener reports as the error of a link that was simply closed.
    static constexpr uint32_t orderly_close = 0;

    ~SocketListener() = default;
};

class SocketWindow {
public:
    struct Names {
        const char* window_class;
        const char* title;
        const char* thread;
    };

    explicit SocketWindow(const Names& names) : names_{names} {}
    SocketWindow(const SocketWindow&) = delete;
    SocketWindow& operator=(const SocketWindow&) = delete;
    ~SocketWindow();

    // Must succeed before the start.
    [[nodiscard]] bool register_class();

    // Returns when the windows exist, or when the thread that failed to make them has ended.
    [[nodiscard]] bool start();

    // No event is delivered afterwards. Harmless when the thread is not running.
    void stop();

    // Makes the socket non-blocking and delivers its events. After false, the socket's last error tells why.
    [[nodiscard]] bool watch(const c_net_socket& socket, SocketListener& listener);

    // Has no more events announced, after which the socket may be made blocking. Those under way still arrive.
    void silence(const c_net_socket& socket) const { socket.async_select(event_window_, 0, 0); }

    // Also waits for an event of this socket that another thread is handling, so the listener may go afterwards.
    void unwatch(const c_net_socket& socket);

    // Delivers an event that the socket library has no reason to announce.
    void post(const c_net_socket& socket, socket_event event) const;

private:
    struct SocketKey {
        static constexpr uint16_t bucket_count = 16;

        [[nodiscard]] uint16_t hash() const;
        bool operator==(const SocketKey&) const = default;

        SOCKET handle;
    };

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM first, LPARAM second);

    void run();
    [[nodiscard]] HWND create_window();
    void dispatch(SOCKET handle, socket_event event);

    const Names names_;
    bool class_registered_ = false;
    UINT event_message_ = 0;

    Ref<ThreadRecord> thread_;
    Event thread_reported_;  // once when it has tried to make its windows, and once when they are gone
    std::atomic<HWND> event_window_ = nullptr;

    // Held while an event is looked up and handled; taken before the table lock.
    CriticalSection dispatch_lock_;

    CriticalSection table_lock_;
    HashTable<SocketKey, SocketListener*, SocketKey::bucket_count> listeners_;
    SocketListener* last_dispatched_ = nullptr;
};

}  // namespace qv

#include "streams/transport/net/socket_window.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "utils/flags.h"

namespace qv {
namespace {

constexpr const char* event_message_name = "TARNL60PORTASYNC";
constexpr int watched_events = FD_READ | FD_WRITE | FD_CLOSE;
constexpr int window_extent = 100;
constexpr int owner_slot = 0;

// A thread cannot end while the caller holds the loader lock, so the wait for it is limited.
constexpr uint32_t thread_end_ms = 500;

HINSTANCE own_module() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       event_message_name, &module);
    return module;
}

void run_message_loop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

uint16_t SocketWindow::SocketKey::hash() const {
    uint16_t folded = 0;
    for (SOCKET rest = handle; rest != 0; rest /= bucket_count) folded ^= static_cast<uint16_t>(rest);
    return folded % bucket_count;
}

SocketWindow::~SocketWindow() {
    stop();

    // The system refuses while another port still has windows of the class.
    if (class_registered_) UnregisterClassA(names_.window_class, own_module());
}

bool SocketWindow::register_class() {
    const WNDCLASSA description{.lpfnWndProc = window_procedure,
                                .cbWndExtra = sizeof(LONG_PTR),
                                .hInstance = own_module(),
                                .lpszClassName = names_.window_class};
    class_registered_ = RegisterClassA(&description) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    event_message_ = RegisterWindowMessageA(event_message_name);
    return class_registered_ && event_message_ != 0;
}

bool SocketWindow::start() {
    if (thread_ || !thread_reported_) return false;
    thread_ = thread_start([this] { run(); }, names_.thread);
    if (!thread_) return false;

    std::ignore = thread_reported_.wait(wait_forever);
    if (event_window_ != nullptr) return true;
    thread_join(*thread_, wait_forever);
    thread_.reset();
    return false;
}

void SocketWindow::stop() {
    if (!thread_) return;
    const HWND window = event_window_.exchange(nullptr);

    // A full queue refuses the message, and the thread is busy emptying it.
    while (PostMessageA(window, WM_DESTROY, 0, 0) == FALSE && !thread_join(*thread_, 1)) {
    }

    // The thread may have been ended from outside, as happens when the process exits.
    const std::array ends{thread_reported_.handle(), thread_handle(*thread_).get()};
    WaitForMultipleObjects(ends.size(), ends.data(), FALSE, INFINITE);
    thread_join(*thread_, thread_end_ms);
    thread_.reset();
}

void SocketWindow::run() {
    const std::array windows{create_window(), create_window()};
    if (std::ranges::count(windows, nullptr) == 0) {
        event_window_ = windows.front();
        thread_reported_.set();
        run_message_loop();
    }
    for (const HWND window : windows) {
        if (window != nullptr) DestroyWindow(window);
    }
    thread_reported_.set();
}

HWND SocketWindow::create_window() {
    const HWND window = CreateWindowExA(0, names_.window_class, names_.title, WS_POPUP, 0, 0, window_extent,
                                        window_extent, HWND_MESSAGE, nullptr, own_module(), nullptr);
    if (window != nullptr) SetWindowLongPtrA(window, owner_slot, reinterpret_cast<LONG_PTR>(this));
    return window;
}

LRESULT CALLBACK SocketWindow::window_procedure(HWND window, UINT message, WPARAM first, LPARAM second) {
    auto* self = reinterpret_cast<SocketWindow*>(GetWindowLongPtrA(window, owner_slot));
    if (self != nullptr && message == self->event_message_) {
        self->dispatch(first, static_cast<socket_event>(WSAGETSELECTEVENT(second)));
        return 1;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, first, second);
}

void SocketWindow::dispatch(SOCKET handle, socket_event event) {
    const Locked dispatching{dispatch_lock_};
    Locked table{table_lock_};
    SocketListener* listener = last_dispatched_ = hash_table_lookup(listeners_, {handle});
    table.release();
    if (listener != nullptr) listener->on_socket_event(event);
}

bool SocketWindow::watch(const c_net_socket& socket, SocketListener& listener) {
    const Locked table{table_lock_};
    if (!socket.async_select(event_window_, event_message_, watched_events)) return false;
    hash_table_insert(listeners_, {socket.handle()}, &listener);
    return true;
}

void SocketWindow::unwatch(const c_net_socket& socket) {
    Locked table{table_lock_};
    const SocketListener* listener = hash_table_remove(listeners_, {socket.handle()});
    if (listener == nullptr) return;
    const bool may_be_busy = listener == last_dispatched_;
    table.release();

    silence(socket);
    if (may_be_busy) const Locked dispatch_has_ended{dispatch_lock_};
}

void SocketWindow::post(const c_net_socket& socket, socket_event event) const {
    if (const HWND window = event_window_) PostMessageA(window, event_message_, socket.handle(), to_underlying(event));
}

}  // namespace qv

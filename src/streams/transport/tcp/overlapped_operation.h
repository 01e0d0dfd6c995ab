#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "streams/transport/net/socket.h"
#include "utils/os/lock.h"
#include "utils/os/thread.h"
#include "utils/ref.h"

namespace qv {

// One direction of a socket's overlapped I/O, one transfer at a time. A transfer holds a reference of its own, because
// its completion runs on the thread that began it, whenever that thread next waits alertably: maybe long after the
// connection is gone.
class OverlappedOperation : public RefCounted {
public:
    // It may begin the next transfer.
    using Handler = std::function<void(uint32_t error, size_t count)>;

    explicit OverlappedOperation(Handler handler) : handler_{std::move(handler)} {}

    // 0 when the handler is going to be called; otherwise the socket's error.
    [[nodiscard]] uint32_t begin_receive(const c_net_socket& socket, MutableBytes room);
    [[nodiscard]] uint32_t begin_send(const c_net_socket& socket, Bytes data);

    // From any thread: has the transfer, if there is one, complete now, with an error.
    void cancel(const c_net_socket& socket);

    // Until the handler has returned.
    [[nodiscard]] bool outstanding() const { return transfers_ != 0; }

    // On the thread that began the last transfer: whether it finished at once, so that its handler is already queued
    // to run at that thread's next alertable wait.
    [[nodiscard]] bool finished_at_once() const { return finished_at_once_; }

    // Waits for a handler that is running on another thread. None is called afterwards.
    void detach();

    // After detach: true when no completion is to come. That includes a transfer whose thread has ended, which the
    // system has cancelled and will never report.
    [[nodiscard]] bool settle();

private:
    static void CALLBACK complete(DWORD error, DWORD count, WSAOVERLAPPED* record, DWORD flags);

    void count_transfer();
    [[nodiscard]] uint32_t result_of_begin(const c_net_socket& socket, bool finished_at_once);
    void uncount_transfer();

    WSAOVERLAPPED record_{};
    std::atomic<uint32_t> transfers_ = 0;
    bool finished_at_once_ = false;
    Ref<ThreadRecord> issuer_;

    // Held while the handler runs.
    CriticalSection handler_lock_;
    Handler handler_;
};

}  // namespace qv

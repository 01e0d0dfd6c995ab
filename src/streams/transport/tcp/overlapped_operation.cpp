#include "streams/transport/tcp/overlapped_operation.h"

namespace qv {

uint32_t OverlappedOperation::begin_receive(const c_net_socket& socket, MutableBytes room) {
    count_transfer();
    return result_of_begin(socket, socket.wsa_recv(room, &record_, complete).has_value());
}

uint32_t OverlappedOperation::begin_send(const c_net_socket& socket, Bytes data) {
    count_transfer();
    return result_of_begin(socket, socket.wsa_send(data, &record_, complete).has_value());
}

void OverlappedOperation::count_transfer() {
    issuer_ = thread_current();

    // With a completion routine, the system leaves the event field to its caller.
    record_ = {};
    record_.hEvent = this;
    refcount_retain(this);
    ++transfers_;
}

uint32_t OverlappedOperation::result_of_begin(const c_net_socket& socket, bool finished_at_once) {
    finished_at_once_ = finished_at_once;
    const uint32_t error = finished_at_once ? 0 : socket.last_error();
    if (error == 0 || error == WSA_IO_PENDING) return 0;
    uncount_transfer();
    return error;
}

void OverlappedOperation::uncount_transfer() {
    --transfers_;
    refcount_release(this);
}

void CALLBACK OverlappedOperation::complete(DWORD error, DWORD count, WSAOVERLAPPED* record, DWORD /*flags*/) {
    auto& self = *static_cast<OverlappedOperation*>(record->hEvent);
    {
        const Locked guard{self.handler_lock_};
        if (self.handler_) self.handler_(error, count);
    }
    self.uncount_transfer();
}

void OverlappedOperation::cancel(const c_net_socket& socket) {
    if (outstanding()) CancelIoEx(reinterpret_cast<HANDLE>(socket.handle()), &record_);
}

void OverlappedOperation::detach() {
    const Locked guard{handler_lock_};
    handler_ = nullptr;
}

bool OverlappedOperation::settle() {
    // In this order: once the thread has ended, the count can no longer change.
    const bool issuer_ended = issuer_ && thread_join(*issuer_, 0);
    if (issuer_ended && outstanding()) uncount_transfer();
    return !outstanding();
}

}  // namespace qv

#include "streams/tls/services.h"

#include "streams/transport_connection.h"
#include "utils/memory.h"
#include "utils/os/clock.h"
#include "utils/os/lock.h"

namespace qv {
namespace {

size_t tls_os_send(void* context, const void* bytes, size_t length) {
    return static_cast<c_strm_conn*>(context)
        ->write_raw({static_cast<const uint8_t*>(bytes), length})
        .value_or(QV_TLS_SEND_FAILED);
}

void noop(void* /*context*/) {}

void* tls_os_lock_create() {
    return try_new<CriticalSection>().release();
}

void tls_os_lock_delete(void* lock) {
    delete static_cast<CriticalSection*>(lock);
}

void tls_os_lock_enter(void* lock) {
    static_cast<CriticalSection*>(lock)->lock();
}

void tls_os_lock_leave(void* lock) {
    static_cast<CriticalSection*>(lock)->unlock();
}

void tls_os_sleep(void* /*context*/, uint32_t milliseconds) {
    sleep_alertable_ms(milliseconds);
}

}  // namespace

const qv_tls_services tls_os_services{
    .send = tls_os_send,
    .noop = noop,
    .lock_create = tls_os_lock_create,
    .lock_delete = tls_os_lock_delete,
    .lock_enter = tls_os_lock_enter,
    .lock_leave = tls_os_lock_leave,
    .sleep = tls_os_sleep,
};

}  // namespace qv

#include "utils/os/handle.h"

#include <windows.h>

#include "utils/checked.h"

namespace qv {
namespace {

static_assert(wait_forever == INFINITE);

wait_result to_wait_result(DWORD code) {
    switch (code) {
        case WAIT_OBJECT_0: return wait_result::signalled;
        case WAIT_ABANDONED: return wait_result::abandoned;
        case WAIT_TIMEOUT: return wait_result::timed_out;
        case WAIT_IO_COMPLETION: return wait_result::alerted;
        default: return wait_result::failed;
    }
}

}  // namespace

UniqueHandle::UniqueHandle(native_handle handle) : handle_{handle == INVALID_HANDLE_VALUE ? nullptr : handle} {
    if (handle_ != nullptr) count_handles(+1);
}

void UniqueHandle::reset() {
    if (handle_ != nullptr) CloseHandle(release());
}

native_handle UniqueHandle::release() {
    if (handle_ != nullptr) count_handles(-1);
    return std::exchange(handle_, nullptr);
}

wait_result wait_for(native_handle object, uint32_t milliseconds) {
    return to_wait_result(WaitForSingleObject(object, milliseconds));
}

wait_result wait_alertably_for(native_handle object, uint32_t milliseconds) {
    return to_wait_result(WaitForSingleObjectEx(object, milliseconds, TRUE));
}

}  // namespace qv

#include "streams/utils/inter_process.h"

#include <windows.h>

#include <iterator>

#include "utils/os/open_to_everyone.h"

namespace qv {
namespace {

// A server of another account need not grant the right to wait for it.
UniqueHandle open_process(uint32_t process_id) {
    constexpr DWORD needed_rights = PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE;
    UniqueHandle process{OpenProcess(needed_rights | SYNCHRONIZE, FALSE, process_id)};
    return process ? std::move(process) : UniqueHandle{OpenProcess(needed_rights, FALSE, process_id)};
}

}  // namespace

UniqueHandle c_strm_inter_event::Create(Event::reset_mode mode, bool initially_set, const char* name) {
    const BOOL manual = mode == Event::reset_mode::manual ? TRUE : FALSE;
    return UniqueHandle{CreateEventA(OpenToEveryone{}.attributes(), manual, initially_set ? TRUE : FALSE, name)};
}

void c_strm_inter_event::Set(native_handle event) {
    SetEvent(event);
}

UniqueHandle c_strm_inter_mutex::Open(const char* name) {
    return UniqueHandle{OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name)};
}

void c_strm_inter_mutex::Release(native_handle mutex) {
    ReleaseMutex(mutex);
}

wait_result wait_for_both(native_handle first, native_handle second, uint32_t milliseconds) {
    const HANDLE objects[] = {second, first};
    switch (WaitForMultipleObjects(std::size(objects), objects, TRUE, milliseconds)) {
        case WAIT_OBJECT_0:
        case WAIT_OBJECT_0 + 1: return wait_result::signalled;
        case WAIT_ABANDONED_0:
        case WAIT_ABANDONED_0 + 1: return wait_result::abandoned;
        case WAIT_TIMEOUT: return wait_result::timed_out;
        default: return wait_result::failed;
    }
}

OtherProcess::OtherProcess(uint32_t process_id) : process_{open_process(process_id)} {}

// A process may also have ended with the very code that stands for "still active".
bool OtherProcess::running() const {
    DWORD exit_code = 0;
    return GetExitCodeProcess(process_.get(), &exit_code) != FALSE && exit_code == STILL_ACTIVE &&
           wait_for(process_.get(), 0) != wait_result::signalled;
}

UniqueHandle OtherProcess::duplicate(uint32_t handle) const {
    HANDLE own = nullptr;
    const BOOL done = DuplicateHandle(process_.get(), ULongToHandle(handle), GetCurrentProcess(), &own, 0, FALSE,
                                      DUPLICATE_SAME_ACCESS);
    return UniqueHandle{done != FALSE ? own : nullptr};
}

}  // namespace qv

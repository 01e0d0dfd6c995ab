#include "utils/os/lock.h"

#include <windows.h>

namespace qv {
namespace {

CRITICAL_SECTION* native(std::byte* storage) {
    return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

}  // namespace

CriticalSection::CriticalSection() {
    static_assert(sizeof(storage_) == sizeof(CRITICAL_SECTION));
    InitializeCriticalSection(native(storage_));
}

CriticalSection::~CriticalSection() {
    DeleteCriticalSection(native(storage_));
}

void CriticalSection::lock() {
    EnterCriticalSection(native(storage_));
}

bool CriticalSection::try_lock() {
    return TryEnterCriticalSection(native(storage_)) != FALSE;
}

void CriticalSection::unlock() {
    LeaveCriticalSection(native(storage_));
}

}  // namespace qv

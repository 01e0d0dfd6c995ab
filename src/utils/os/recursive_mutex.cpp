#include "utils/os/recursive_mutex.h"

namespace qv {

void RecursiveMutex::lock() {
    const uint32_t me = thread_current()->id();
    if (owner_id_ != me) {
        section_.lock();
        owner_id_ = me;
    }
    ++depth_;
}

void RecursiveMutex::unlock() {
    if (--depth_ != 0) return;
    owner_id_ = no_owner;
    section_.unlock();
}

}  // namespace qv

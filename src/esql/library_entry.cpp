// The DLL needs no entry routine of its own: the runtime's constructs and destroys the static locks, and unloading
// deliberately stops no thread and closes no connection, which could not be done under the loader's lock.
#include "esql/library_entry.h"

#include "qvlib.h"
#include "utils/memory.h"
#include "utils/os/message_box.h"

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace qv {
namespace {

// The C++ runtime that is linked in takes 73 KB at every load, as a reserve for exceptions, and frees it only on
// request.
[[gnu::destructor]] void release_runtime_reserve() {
    __gnu_cxx::__freeres();
}

}  // namespace

CriticalSection library_lock;

void fatal_message_box(const char* text) {
    show_message_box(text, nullptr);
}

}  // namespace qv

void* DBAlloc(size_t size) {
    return qv::mem_try_alloc(size);
}

void* DBRealloc(void* block, size_t size) {
    return qv::mem_realloc(block, size);
}

void DBFree(void* block) {
    qv::mem_free(block);
}

// The library's entry routine does as little as it can: under the loader's lock it records the module and makes the
// one lock that the first db_init needs. Unloading deliberately stops no thread and closes no connection, which could
// not be done under that lock.
#include "esql/library_entry.h"

#include <windows.h>

#include <atomic>
#include <optional>

#include "qvlib.h"
#include "utils/memory.h"
#include "utils/os/message_box.h"

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace qv {
namespace {

// The C++ runtime that is linked in takes 73 KB at every load, as a reserve for exceptions, and frees it only on
// request. The runtime calls this after the entry routine's detach, with the other static terminators.
[[gnu::destructor]] void release_runtime_reserve() {
    __gnu_cxx::__freeres();
}

// Constant-initialised and made only by the entry routine, so that the runtime's static constructors and terminators
// neither make it a second time nor delete it: it lives exactly from attach to detach.
constinit std::optional<CriticalSection> library_lock_storage;

constinit std::atomic<module_handle> loaded_module = nullptr;

// Where code that must run at attach and detach, under the loader's lock, would go. The library has none.
void on_attach_or_detach() {}

}  // namespace

CriticalSection& library_lock() {
    return *library_lock_storage;
}

module_handle library_module() {
    return loaded_module;
}

void fatal_message_box(const char* text) {
    show_message_box(text, nullptr);
}

}  // namespace qv

extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* /*reserved*/) {
    using namespace qv;
    if (reason == DLL_PROCESS_ATTACH) {
        loaded_module = module;
        on_attach_or_detach();
        library_lock_storage.emplace();
    } else if (reason == DLL_PROCESS_DETACH) {
        library_lock_storage.reset();
        on_attach_or_detach();
    }
    return TRUE;
}

void* DBAlloc(size_t size) {
    return qv::mem_try_alloc(size);
}

void* DBRealloc(void* block, size_t size) {
    return qv::mem_realloc(block, size);
}

void DBFree(void* block) {
    qv::mem_free(block);
}

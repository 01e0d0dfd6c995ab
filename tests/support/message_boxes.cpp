/*
 * Diverts a module's calls by overwriting their slot in its import address table. MessageBoxes
 * uses this to send MessageBoxA to record_box(), which adds to one list for the whole process
 * under a lock. Constructing a MessageBoxes empties that list, and shown() returns a copy. The
 * import stays diverted after the object is gone.
 */
#include "support/message_boxes.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

std::mutex calls_lock;
std::vector<MessageBoxCall> calls;

int WINAPI record_box(HWND, const char* text, const char* caption, UINT) {
    const std::lock_guard guard{calls_lock};
    calls.push_back({text != nullptr ? text : "", caption != nullptr ? caption : ""});
    std::fprintf(stderr, "message box [%s] %s\n", calls.back().caption.c_str(), calls.back().text.c_str());
    std::fflush(stderr);
    // The caller goes on as if the user had pressed OK.
    return IDOK;
}

template <class T>
T* at(HMODULE module, ULONGLONG offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(module) + offset);
}

// Walks two parallel tables for each imported library: entry n of the names belongs to slot n of
// the addresses. A zero entry ends each table.
void** find_import(HMODULE module, const char* function) {
    const auto* headers = at<IMAGE_NT_HEADERS>(module, at<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (auto* library = at<IMAGE_IMPORT_DESCRIPTOR>(module, imports); library->Name != 0; ++library) {
        auto* slot = at<void*>(module, library->FirstThunk);
        for (auto* name = at<ULONGLONG>(module, library->OriginalFirstThunk); *name != 0; ++name, ++slot) {
            // An import by ordinal has no name to compare, but its slot is still stepped over to
            // keep the tables in line.
            if (IMAGE_SNAP_BY_ORDINAL(*name)) continue;
            if (std::strcmp(at<char>(module, *name + offsetof(IMAGE_IMPORT_BY_NAME, Name)), function) == 0) return slot;
        }
    }
    return nullptr;
}

}  // namespace

void* replace_import(const char* module_name, const char* function, void* replacement) {
    const HMODULE module = GetModuleHandleA(module_name);
    void** slot = module != nullptr ? find_import(module, function) : nullptr;
    if (slot == nullptr) {
        ADD_FAILURE() << "no import of " << function;
        return nullptr;
    }
    DWORD protection = 0;
    // The loader may leave the table read-only, and writing to it would then fault.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    return std::exchange(*slot, replacement);
}

MessageBoxes::MessageBoxes(const char* module_name) {
    replace_import(module_name, "MessageBoxA", reinterpret_cast<void*>(record_box));
    const std::lock_guard guard{calls_lock};
    calls.clear();
}

std::vector<MessageBoxCall> MessageBoxes::shown() const {
    const std::lock_guard guard{calls_lock};
    return calls;
}

}  // namespace qv::test

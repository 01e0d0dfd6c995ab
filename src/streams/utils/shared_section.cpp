#include "streams/utils/shared_section.h"

#include <windows.h>

#include <limits>

#include "utils/checked.h"
#include "utils/fatal.h"
#include "utils/os/open_to_everyone.h"

namespace qv {

UniqueHandle c_strm_shm_mem::Create(const char* name, uint32_t size) {
    UniqueHandle section{
        CreateFileMappingA(INVALID_HANDLE_VALUE, OpenToEveryone{}.attributes(), PAGE_READWRITE, 0, size, name)};
    if (name != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) section.reset();
    return section;
}

UniqueHandle c_strm_shm_mem::Open(const char* name) {
    return UniqueHandle{OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name)};
}

SectionView::SectionView(native_handle section) {
    void* base = MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (base == nullptr) return;

    // A peer can make a section whose pages are merely reserved, and would fault when touched.
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(base, &region, sizeof region) == 0 || region.State != MEM_COMMIT) {
        UnmapViewOfFile(base);
        return;
    }
    bytes_ = {static_cast<uint8_t*>(base), region.RegionSize};
    count_handles(+1);
}

SectionView::~SectionView() {
    if (bytes_.empty()) return;
    UnmapViewOfFile(bytes_.data());
    count_handles(-1);
}

uint32_t shm_wire_handle(native_handle handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value > std::numeric_limits<uint32_t>::max()) assertion_failed("Too many handles", __FILE_NAME__, __LINE__);
    return static_cast<uint32_t>(value);
}

}  // namespace qv

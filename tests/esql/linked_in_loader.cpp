// The library is linked into this program, where no loader calls its entry routine: this plays the loader's part.
#include <windows.h>

#include "esql/library_entry.h"

namespace qv::test {
namespace {

class LinkedInLoader {
public:
    LinkedInLoader() { DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr); }
    ~LinkedInLoader() { DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_DETACH, nullptr); }
    LinkedInLoader(const LinkedInLoader&) = delete;
    LinkedInLoader& operator=(const LinkedInLoader&) = delete;
};

const LinkedInLoader loader;

}  // namespace
}  // namespace qv::test

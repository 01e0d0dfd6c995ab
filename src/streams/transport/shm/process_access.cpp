#include "streams/transport/shm/process_access.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {
namespace {

constexpr DWORD granted_rights = SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE;
constexpr DWORD usual_descriptor_size = 512;

// Empty on failure.
std::vector<uint8_t> own_security_descriptor() {
    std::vector<uint8_t> descriptor(usual_descriptor_size);
    DWORD needed = 0;
    while (GetKernelObjectSecurity(GetCurrentProcess(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                   static_cast<DWORD>(descriptor.size()), &needed) == FALSE) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size()) return {};
        descriptor.resize(needed);
    }
    return descriptor;
}

bool is_the_grant(ACCESS_ALLOWED_ACE& entry, SID& everyone) {
    return entry.Header.AceType == ACCESS_ALLOWED_ACE_TYPE && entry.Mask == granted_rights &&
           EqualSid(&entry.SidStart, &everyone) != FALSE;
}

bool copy_other_entries(ACL& from, ACL& to, SID& everyone) {
    for (DWORD index = 0; index < from.AceCount; ++index) {
        void* found = nullptr;
        if (GetAce(&from, index, &found) == FALSE) return false;
        auto& entry = *static_cast<ACCESS_ALLOWED_ACE*>(found);
        if (is_the_grant(entry, everyone)) continue;
        if (AddAce(&to, ACL_REVISION, MAXDWORD, &entry, entry.Header.AceSize) == FALSE) return false;
    }
    return true;
}

bool set_own_access_list(ACL& list) {
    SECURITY_DESCRIPTOR descriptor;
    return InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) != FALSE &&
           SetSecurityDescriptorDacl(&descriptor, TRUE, &list, FALSE) != FALSE &&
           SetKernelObjectSecurity(GetCurrentProcess(), DACL_SECURITY_INFORMATION, &descriptor) != FALSE;
}

}  // namespace

bool grant_access_to_own_process() {
    SID everyone{SID_REVISION, 1, {SECURITY_WORLD_SID_AUTHORITY}, {SECURITY_WORLD_RID}};

    std::vector<uint8_t> descriptor = own_security_descriptor();
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ACL* old_list = nullptr;
    if (descriptor.empty() || GetSecurityDescriptorDacl(descriptor.data(), &present, &old_list, &defaulted) == FALSE) {
        return false;
    }
    const bool has_old_list = present != FALSE && old_list != nullptr;

    constexpr DWORD grant_size = offsetof(ACCESS_ALLOWED_ACE, SidStart) + sizeof everyone;
    const DWORD size = sizeof(ACL) + grant_size + (has_old_list ? old_list->AclSize : 0);
    std::vector<uint8_t> storage(size);
    auto& list = *reinterpret_cast<ACL*>(storage.data());
    return InitializeAcl(&list, size, ACL_REVISION) != FALSE &&
           AddAccessAllowedAce(&list, ACL_REVISION, granted_rights, &everyone) != FALSE &&
           (!has_old_list || copy_other_entries(*old_list, list, everyone)) && set_own_access_list(list);
}

}  // namespace qv

// Which Windows this is, and on which computer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

enum class os_platform : uint8_t { windows_95 = 1, windows_98 = 2, windows_me = 3, windows_nt = 4 };

struct OsVersionInfo {
    os_platform platform = os_platform::windows_nt;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;  // 0 on the 9x family
};

enum class os_name_code : uint16_t {
    windows_95 = 100,
    windows_98 = 200,
    other_nt = 300,
    windows_me = 400,
    windows_2000 = 500,
    windows_xp = 600,
    windows_2003 = 700,
    windows_vista = 800,
};

struct OsName {
    // Such as "Windows XP Build 2600 Service Pack 2".
    std::string text;
    os_name_code code = os_name_code::other_nt;
};

// Unpacks a version number as the system reports it.
[[nodiscard]] OsVersionInfo os_version_decode(uint32_t packed_version);

// The running system's version.
[[nodiscard]] OsVersionInfo os_version_info();

[[nodiscard]] bool os_is_nt(const OsVersionInfo& version = os_version_info());
[[nodiscard]] bool os_is_win9x(const OsVersionInfo& version = os_version_info());
// Any 9x after Windows 95, and any 9x after Windows 98.
[[nodiscard]] bool os_is_win98(const OsVersionInfo& version = os_version_info());
[[nodiscard]] bool os_is_winme(const OsVersionInfo& version = os_version_info());
[[nodiscard]] bool os_is_win2000(const OsVersionInfo& version = os_version_info());
[[nodiscard]] bool os_is_winxp(const OsVersionInfo& version = os_version_info());
[[nodiscard]] bool os_is_win2003(const OsVersionInfo& version = os_version_info());
[[nodiscard]] bool os_is_vista(const OsVersionInfo& version = os_version_info());

// 0 on the 9x family.
[[nodiscard]] uint32_t os_nt_major_version(const OsVersionInfo& version = os_version_info());
[[nodiscard]] uint32_t os_nt_minor_version(const OsVersionInfo& version = os_version_info());

// Names the running system, or the given one.
[[nodiscard]] OsName os_name_text();
[[nodiscard]] OsName os_name_text(const OsVersionInfo& version, uint32_t build, std::string_view service_pack);

// Empty on failure.
[[nodiscard]] std::string os_computer_name();

}  // namespace qv

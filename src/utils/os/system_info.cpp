#include "utils/os/system_info.h"

#include <windows.h>

#include <array>
#include <atomic>

#include "utils/strings.h"

namespace qv {
namespace {

constexpr uint32_t win9x_flag = 0x8000'0000;

struct Release {
    uint32_t major;
    uint32_t minor;

    bool operator==(const Release&) const = default;
};

constexpr Release release_95{4, 0};
constexpr Release release_98{4, 10};
constexpr Release release_2000{5, 0};
constexpr Release release_xp{5, 1};
constexpr Release release_2003{5, 2};
constexpr Release release_vista{6, 0};

bool is_nt_release(const OsVersionInfo& version, Release release) {
    return os_is_nt(version) && Release{version.major, version.minor} == release;
}

OsName product_name(const OsVersionInfo& version) {
    if (os_is_winme(version)) return {"Windows ME", os_name_code::windows_me};
    if (os_is_win98(version)) return {"Windows 98", os_name_code::windows_98};
    if (os_is_win9x(version)) return {"Windows 95", os_name_code::windows_95};
    if (os_is_vista(version)) return {"Windows Vista", os_name_code::windows_vista};
    if (os_is_win2003(version)) return {"Windows 2003", os_name_code::windows_2003};
    if (os_is_winxp(version)) return {"Windows XP", os_name_code::windows_xp};
    if (os_is_win2000(version)) return {"Windows 2000", os_name_code::windows_2000};
    return {"Windows NT " + std::to_string(version.major) + "." + std::to_string(version.minor),
            os_name_code::other_nt};
}

}  // namespace

OsVersionInfo os_version_decode(uint32_t packed_version) {
    const Release release{.major = LOBYTE(packed_version), .minor = HIBYTE(packed_version)};
    OsVersionInfo version{.major = release.major, .minor = release.minor};
    if ((packed_version & win9x_flag) == 0) {
        version.build = HIWORD(packed_version);
    } else if (release == release_95) {
        version.platform = os_platform::windows_95;
    } else {
        version.platform = release == release_98 ? os_platform::windows_98 : os_platform::windows_me;
    }
    return version;
}

OsVersionInfo os_version_info() {
    static constinit std::atomic<uint32_t> packed_version = 0;
    if (packed_version == 0) packed_version = GetVersion();
    return os_version_decode(packed_version);
}

bool os_is_nt(const OsVersionInfo& version) {
    return version.platform == os_platform::windows_nt;
}

bool os_is_win9x(const OsVersionInfo& version) {
    return !os_is_nt(version);
}

bool os_is_win98(const OsVersionInfo& version) {
    return os_is_win9x(version) && version.platform != os_platform::windows_95;
}

bool os_is_winme(const OsVersionInfo& version) {
    return version.platform == os_platform::windows_me;
}

bool os_is_win2000(const OsVersionInfo& version) {
    return is_nt_release(version, release_2000);
}

bool os_is_winxp(const OsVersionInfo& version) {
    return is_nt_release(version, release_xp);
}

bool os_is_win2003(const OsVersionInfo& version) {
    return is_nt_release(version, release_2003);
}

bool os_is_vista(const OsVersionInfo& version) {
    return is_nt_release(version, release_vista);
}

uint32_t os_nt_major_version(const OsVersionInfo& version) {
    return os_is_nt(version) ? version.major : 0;
}

uint32_t os_nt_minor_version(const OsVersionInfo& version) {
    return os_is_nt(version) ? version.minor : 0;
}

OsName os_name_text() {
    OSVERSIONINFOA details{};
    details.dwOSVersionInfoSize = sizeof details;
    GetVersionExA(&details);
    return os_name_text(os_version_info(), details.dwBuildNumber, str_view(details.szCSDVersion));
}

OsName os_name_text(const OsVersionInfo& version, uint32_t build, std::string_view service_pack) {
    // The 9x family repeats its version in the upper half of the build number.
    const uint32_t shown_build = os_is_nt(version) ? build : LOWORD(build);
    OsName name = product_name(version);
    name.text.append(" Build ").append(std::to_string(shown_build)).append(" ").append(service_pack);
    return name;
}

std::string os_computer_name() {
    std::array<char, MAX_COMPUTERNAME_LENGTH + 1> name{};
    DWORD size = name.size();
    return std::string{GetComputerNameA(name.data(), &size) != FALSE ? str_view(name) : ""};
}

}  // namespace qv

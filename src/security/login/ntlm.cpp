#include "security/login/ntlm.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "security/login/sspi.h"
#include "utils/memory.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

constexpr const char* package_name = "NTLM";
constexpr ULONG most_packages_searched = 10;
constexpr SspiRequest ntlm_request{
    .target = "RUZEdozo", .requirements = 0, .data_representation = SECURITY_NATIVE_DREP};

bool is_complete(const SspiTable& table) {
    return table.QuerySecurityPackageInfoA != nullptr && table.EnumerateSecurityPackagesA != nullptr &&
           table.AcquireCredentialsHandleA != nullptr && table.InitializeSecurityContextA != nullptr &&
           table.CompleteAuthToken != nullptr && table.AcceptSecurityContext != nullptr &&
           table.ImpersonateSecurityContext != nullptr && table.RevertSecurityContext != nullptr &&
           table.FreeCredentialsHandle != nullptr && table.DeleteSecurityContext != nullptr;
}

std::optional<ULONG> find_max_token_size(std::span<const SecPkgInfoA> packages) {
    for (const SecPkgInfoA& package : packages) {
        if (package.Name != nullptr && std::string_view{package.Name} == package_name) return package.cbMaxToken;
    }
    return std::nullopt;
}

std::optional<ULONG> query_max_token_size(const SspiTable& table) {
    std::optional<ULONG> size;
    SecPkgInfoA* packages = nullptr;
    ULONG count = 0;
    if (!sspi_failed(table.QuerySecurityPackageInfoA(const_cast<char*>(package_name), &packages)) &&
        packages != nullptr) {
        size = packages->cbMaxToken;
    } else if (!sspi_failed(table.EnumerateSecurityPackagesA(&count, &packages)) && packages != nullptr) {
        size = find_max_token_size({packages, std::min(count, most_packages_searched)});
    } else {
        return std::nullopt;
    }
    if (table.FreeContextBuffer != nullptr) table.FreeContextBuffer(packages);
    return size;
}

}  // namespace

SspiLogin::SspiLogin() = default;
SspiLogin::~SspiLogin() = default;

bool SspiLogin::load() {
    library_ = dll_load_quiet(os_is_win9x() ? "secur32.dll" : "security.dll");
    const SspiTable* table = sspi_function_table(library_);
    if (table == nullptr || !is_complete(*table)) return false;

    const std::optional<ULONG> size = query_max_token_size(*table);
    if (!size || *size > std::numeric_limits<uint16_t>::max()) return false;
    max_token_size_ = static_cast<uint16_t>(*size);
    state_ = try_new<SspiState>(*table);
    return state_ != nullptr;
}

std::optional<NtlmStep> SspiLogin::step(Bytes server_token, MutableBytes out) {
    if (!state_->has_credentials() && sspi_failed(state_->acquire_credentials(package_name))) return std::nullopt;

    SecBuffer token{static_cast<ULONG>(out.size()), SECBUFFER_TOKEN, out.data()};
    const SECURITY_STATUS status = state_->step(ntlm_request, server_token, token);
    if (sspi_failed(status) || token.cbBuffer > out.size()) return std::nullopt;
    return NtlmStep{.token_length = static_cast<uint16_t>(token.cbBuffer), .done = status != SEC_I_CONTINUE_NEEDED};
}

}  // namespace qv

#include "security/provider/providers.h"

#include <array>

#include "qvlib.h"

namespace qv {
namespace {

constexpr uint32_t builtin_provider_version = 1;

constexpr std::array<CryptoInterface*, 2> builtin_interfaces{&hash_builtin_interface, &aes_builtin_interface};
constexpr std::array<CryptoInterface*, 1> ecc_interfaces{&tls_ecc_interface};
constexpr std::array<CryptoInterface*, 1> rsa_interfaces{&tls_rsa_interface};

CryptoLibrary crypto_builtin_library{provider_kind::builtin, nullptr, builtin_interfaces};
CryptoLibrary crypto_ecc_library{provider_kind::ecc_tls, "qvecc10.dll", ecc_interfaces};
CryptoLibrary crypto_rsa_library{provider_kind::rsa_tls, "qvrsa10.dll", rsa_interfaces};

}  // namespace

HashInterface hash_builtin_interface{crypto_builtin_library};
AesInterface aes_builtin_interface{crypto_builtin_library};
TlsInterface tls_ecc_interface{crypto_ecc_library};
TlsInterface tls_rsa_interface{crypto_rsa_library};

CryptoLibrary* crypto_library_for_kind(provider_kind kind) {
    switch (kind) {
        case provider_kind::builtin: return &crypto_builtin_library;
        case provider_kind::ecc_tls: return &crypto_ecc_library;
        case provider_kind::rsa_tls: return &crypto_rsa_library;
        default: return nullptr;
    }
}

const char* crypto_library_file(provider_kind kind) {
    const CryptoLibrary* library = crypto_library_for_kind(kind);
    return library != nullptr ? library->file_name() : nullptr;
}

crypto_result crypto_library_load(provider_kind kind) {
    CryptoLibrary* library = crypto_library_for_kind(kind);
    return library != nullptr ? library->load() : crypto_result::not_found;
}

void crypto_library_unload(provider_kind kind) {
    if (CryptoLibrary* library = crypto_library_for_kind(kind)) library->unload();
}

}  // namespace qv

// The built-in provider's version entry is also an export of the DLL.
uint32_t GetDllVersionNumber() {
    return qv::builtin_provider_version;
}

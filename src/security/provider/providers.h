// The providers of the process, and their interfaces.
#pragma once

#include "security/provider/aes_interface.h"
#include "security/provider/crypto_library.h"
#include "security/provider/hash_interface.h"
#include "security/provider/tls_interface.h"

namespace qv {

// Each is bound while its provider is loaded.
extern HashInterface hash_builtin_interface;
extern AesInterface aes_builtin_interface;
extern TlsInterface tls_ecc_interface;
extern TlsInterface tls_rsa_interface;

// Null for a kind that has no library, or no file.
[[nodiscard]] CryptoLibrary* crypto_library_for_kind(provider_kind kind);
[[nodiscard]] const char* crypto_library_file(provider_kind kind);

// Each success is matched by one unload.
[[nodiscard]] crypto_result crypto_library_load(provider_kind kind);
void crypto_library_unload(provider_kind kind);

}  // namespace qv

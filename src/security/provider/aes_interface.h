#pragma once

#include <cstdint>

#include "security/provider/crypto_interface.h"

namespace qv {

struct AesSession;

// Results are 1 for success and 0 for a key that is missing or not of 128, 192 or 256 bits. Blocks and initialisation
// vectors have 16 bytes.
struct AesEntries {
    static constexpr int32_t out_of_memory = -1;

    // Null when memory is exhausted.
    AesSession* (*AESCreateSession)() = nullptr;
    void (*AESDestroySession)(AesSession* session) = nullptr;

    // May also answer `out_of_memory`.
    int32_t (*AESKeyInit)(AesSession* session, const uint8_t* key, uint32_t bits) = nullptr;
    int32_t (*AESKeyFini)(AesSession* session) = nullptr;

    // CBC works in place, on the whole blocks of the data.
    using BlockEntry = int32_t (*)(AesSession* session, const uint8_t* in, uint8_t* out);
    using CbcEntry = int32_t (*)(AesSession* session, const uint8_t* iv, uint32_t unused, uint8_t* data,
                                 uint32_t length);
    BlockEntry AESEncryptBlock = nullptr;
    CbcEntry AESEncryptCBC = nullptr;
    BlockEntry AESDecryptBlock = nullptr;
    CbcEntry AESDecryptCBC = nullptr;

    int32_t (*AESInitDLL)(uint8_t fips) = nullptr;
    void (*AESFiniDLL)() = nullptr;
    uint32_t (*GetDllVersionNumber)() = nullptr;
};

// The AES entry points of the built-in provider.
class AesInterface final : public CryptoInterface {
public:
    explicit AesInterface(const CryptoLibrary& library) : CryptoInterface{library} {}

    const AesEntries* operator->() const { return &entries_; }

private:
    [[nodiscard]] bool bind() override;
    void unbind() override;

    AesEntries entries_;
};

}  // namespace qv

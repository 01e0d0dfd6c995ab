// AES as in FIPS 197, and its CBC mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "utils/bytes.h"

namespace qv {

inline constexpr size_t aes_block_size = 16;
using AesBlock = std::array<uint8_t, aes_block_size>;

struct AesKeySchedule {
    static constexpr size_t max_rounds = 14;

    size_t rounds = 0;
    std::array<AesBlock, max_rounds + 1> encryption_keys{};
    std::array<AesBlock, max_rounds + 1> decryption_keys{};  // for the equivalent inverse cipher
};

// Nothing unless the key has 16, 24 or 32 bytes.
[[nodiscard]] std::optional<AesKeySchedule> rijndael_key_schedule(Bytes key);

[[nodiscard]] AesBlock aes_encrypt(const AesKeySchedule& schedule, AesBlock block);
[[nodiscard]] AesBlock aes_decrypt(const AesKeySchedule& schedule, AesBlock block);

// In place. Bytes after the last whole block are left alone.
void aes_cbc_encrypt(const AesKeySchedule& schedule, const AesBlock& iv, MutableBytes data);
void aes_cbc_decrypt(const AesKeySchedule& schedule, const AesBlock& iv, MutableBytes data);

}  // namespace qv

// SHA-1, SHA-256 and MD5: what sets each apart from the others. Digest does the blocking and padding that they share.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace qv {

// The chaining values; a shorter digest uses only the first ones.
using DigestChain = std::array<uint32_t, 8>;
using DigestBlock = std::array<uint32_t, 16>;

struct DigestAlgorithm {
    size_t length;           // of the digest, in bytes
    std::endian byte_order;  // of the message's words, its bit count and the digest
    DigestChain initial_chain;
    void (*compress)(DigestChain& chain, const DigestBlock& block);
};

extern const DigestAlgorithm sha1_algorithm;
extern const DigestAlgorithm sha256_algorithm;
extern const DigestAlgorithm md5_algorithm;

}  // namespace qv

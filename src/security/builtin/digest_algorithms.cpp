/*
 * Mixes one 16-word block into the chain by SHA-1, SHA-256 or MD5. Each compress function runs its
 * steps on a working copy of the chain and then adds that copy to the chain, which so carries the
 * state from block to block. The words arrive already decoded, so byte order is only a field of
 * the descriptors at the end, through which the functions are reached. Sums have to wrap modulo
 * 2^32, as unsigned arithmetic does.
 */
#include "security/builtin/digest_algorithms.h"

#include <algorithm>

namespace qv {
namespace {

using std::rotl;
using std::rotr;

// Picks bit by bit: choose(0xF0, 0xAA, 0x55) is 0xA0 | 0x05 = 0xA5.
constexpr uint32_t choose(uint32_t selector, uint32_t if_set, uint32_t if_clear) {
    return (selector & if_set) | (~selector & if_clear);
}

// Each bit is the value that at least two inputs share: 0xC, 0xA and 0x6 give 0xE.
constexpr uint32_t majority(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (x & z) | (y & z);
}

// The block's words, and room for those that are derived from them.
template <size_t count>
std::array<uint32_t, count> schedule_from(const DigestBlock& block) {
    std::array<uint32_t, count> words{};
    std::ranges::copy(block, words.begin());
    return words;
}

// SHA-1 and MD5 leave the last values of both arrays at zero, so adding all eight changes nothing
// there.
void add_to(DigestChain& chain, const DigestChain& values) {
    for (size_t i = 0; i < chain.size(); ++i) chain[i] += values[i];
}

// SHA-1, in the notation of FIPS 180.

constexpr size_t sha1_rounds = 80;
constexpr size_t sha1_stage_rounds = 20;
constexpr std::array<uint32_t, 4> sha1_constants{0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

void sha1_compress(DigestChain& chain, const DigestBlock& block) {
    auto w = schedule_from<sha1_rounds>(block);
    for (size_t t = block.size(); t < w.size(); ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    DigestChain v = chain;
    for (size_t t = 0; t < w.size(); ++t) {
        const uint32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4];
        const size_t stage = t / sha1_stage_rounds;
        // Stages 1 and 3 share the plain exclusive or and differ just in their constant; round 45
        // is in stage 2 and takes the majority.
        const uint32_t mixed = stage == 0 ? choose(b, c, d) : stage == 2 ? majority(b, c, d) : b ^ c ^ d;
        // The old values were copied out above, so all can move on in a single assignment; the
        // three that are not named become zero.
        v = {rotl(a, 5) + mixed + e + sha1_constants[stage] + w[t], a, rotl(b, 30), c, d};
    }
    add_to(chain, v);
}

// SHA-256, likewise.

// The fractions of the cube roots of the first 64 primes.
constexpr std::array<uint32_t, 64> sha256_constants{
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2};

void sha256_compress(DigestChain& chain, const DigestBlock& block) {
    auto w = schedule_from<sha256_constants.size()>(block);
    for (size_t t = block.size(); t < w.size(); ++t) {
        // The shift binds tighter than ^, and unlike the two rotations it drops the low bits.
        const uint32_t sigma0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ w[t - 15] >> 3;
        const uint32_t sigma1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ w[t - 2] >> 10;
        w[t] = sigma1 + w[t - 7] + sigma0 + w[t - 16];
    }

    DigestChain v = chain;
    for (size_t t = 0; t < w.size(); ++t) {
        const auto [a, b, c, d, e, f, g, h] = v;
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + choose(e, f, g) + sha256_constants[t] + w[t];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + majority(a, b, c);
        // Two new values enter in each round, t1 + t2 as a and d + t1 as e; the other six move
        // down one place.
        v = {t1 + t2, a, b, c, d + t1, e, f, g};
    }
    add_to(chain, v);
}

// MD5, in the notation of RFC 1321.

// The fractions of |sin(1)| to |sin(64)|.
constexpr std::array<uint32_t, 64> md5_constants{
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};

// Sixteen steps, which take the block's words from `first_word` on in strides.
struct Md5Round {
    uint32_t (*mix)(uint32_t b, uint32_t c, uint32_t d);
    size_t first_word;
    size_t stride;
    std::array<int, 4> rotations;
};

// The second function is choose with d as the selector and the third a plain exclusive or.
constexpr std::array<Md5Round, 4> md5_rounds{{
    {choose, 0, 1, {7, 12, 17, 22}},
    {[](uint32_t b, uint32_t c, uint32_t d) { return choose(d, b, c); }, 1, 5, {5, 9, 14, 20}},
    {[](uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }, 5, 3, {4, 11, 16, 23}},
    {[](uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); }, 0, 7, {6, 10, 15, 21}},
}};

void md5_compress(DigestChain& chain, const DigestBlock& block) {
    DigestChain v = chain;
    for (size_t step = 0; step < md5_constants.size(); ++step) {
        const uint32_t a = v[0], b = v[1], c = v[2], d = v[3];
        const Md5Round& round = md5_rounds[step / block.size()];
        // The overall step will do, since a round begins at a multiple of 16, which vanishes
        // modulo 16 whatever the stride: step 17 reads word (1 + 5 * 17) % 16 = 6 and rotates by
        // 9.
        const uint32_t word = block[(round.first_word + round.stride * step) % block.size()];
        const int rotation = round.rotations[step % round.rotations.size()];
        // Moving the values round stands in for renaming the variables at each step; after 64
        // steps, a multiple of four, each is back in its own place for add_to.
        v = {d, b + rotl(a + round.mix(b, c, d) + word + md5_constants[step], rotation), b, c};
    }
    add_to(chain, v);
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; without it, constexpr
// would keep it local to this file.
constexpr DigestAlgorithm sha1_algorithm{
    .length = 20,
    .byte_order = std::endian::big,
    .initial_chain = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0},
    .compress = sha1_compress,
};

constexpr DigestAlgorithm sha256_algorithm{
    .length = 32,
    .byte_order = std::endian::big,
    .initial_chain = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19},
    .compress = sha256_compress,
};

constexpr DigestAlgorithm md5_algorithm{
    .length = 16,
    .byte_order = std::endian::little,
    .initial_chain = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476},
    .compress = md5_compress,
};

}  // namespace qv

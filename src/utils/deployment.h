// Values that a deployment must share with its servers and tools. None of them is a secret.
#pragma once

#include <array>
#include <cstdint>

namespace qv::deployment {

// Scrambled profile files. The first byte is the one that descrambles to the marker's first.
inline constexpr uint32_t profile_marker = 0x4650'5651;  // "QVPF", little-endian
inline constexpr uint8_t profile_first_byte = 0x1F;
inline constexpr uint8_t profile_table_start = 0x3B;
inline constexpr uint8_t profile_table_step = 0x95;
inline constexpr uint8_t profile_initial_i = 0x17;
inline constexpr uint8_t profile_initial_j = 0xC2;

// Scrambled packets. Everything derives from the packet's type, its flags and the length of its body. A server that
// uses the same values scrambles the body 01 02 03 04 05 06 07 of a packet of type 24 with flags 0x21 into
// 0A B6 B3 51 88 9C E3.
[[nodiscard]] constexpr uint32_t packet_scramble_seed(uint8_t type, uint8_t flags, uint16_t length) {
    return uint32_t{type} << 24 | uint32_t{flags} << 16 | length;
}
[[nodiscard]] constexpr uint16_t packet_scramble_key(uint8_t type, uint8_t flags, uint16_t length) {
    return static_cast<uint16_t>((type << 8 | flags) ^ length);
}
inline constexpr int packet_scramble_rotation = 5;  // bits, to the left

// The EncryptedPassword parameter. It hides a password from a glance only; the tool that writes it needs these bytes.
// The CMake setting of the same name replaces them.
#ifndef QV_ENCRYPTED_PASSWORD_TABLE
#define QV_ENCRYPTED_PASSWORD_TABLE 0x5B, 0xE2, 0x17, 0x9C, 0x46, 0xD1, 0x28, 0xAF, 0x73, 0x0E, 0xC5, 0x3A, 0x81, 0xF4
#endif
inline constexpr std::array<uint8_t, 14> encrypted_password_table{QV_ENCRYPTED_PASSWORD_TABLE};

}  // namespace qv::deployment

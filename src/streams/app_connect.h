// The AppConnect record: a client's proposal of terms, and in the same layout the server's answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "parameters/encryption_spec.h"
#include "streams/packet.h"
#include "streams/protocol.h"
#include "utils/bytes.h"
#include "utils/flags.h"

namespace qv {

// Any value without a name accepts the client too.
enum class app_connect_status : uint8_t {
    accepted = 0,
    protocol_mismatch = 1,
    charset_not_accepted = 2,
    failed = 3,
    refused = 5,
};

enum class app_connect_flag : uint32_t {
    packet_size_defaulted = 0x01,
    compression_allowed = 0x02,
    compression = 0x04,  // asked for; in the reply, switched on
    dedicated_task = 0x08,
};

// This library's release, as it tells servers and packet traces.
struct ProductVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t patch = 0;
    uint16_t build = 0;
};
inline constexpr ProductVersion client_version{.major = 10, .minor = 0, .patch = 0, .build = 2744};
inline constexpr std::string_view client_version_text = "10.0.0.2744";

// The defaults are what this library proposes.
struct AppConnect {
    static constexpr size_t wire_size = 178;

    // The sizes of the text fields, terminator included. Longer texts are cut when the record is encoded.
    static constexpr size_t charset_label_size = 31;
    static constexpr size_t language_size = 31;
    static constexpr size_t language_continuation_size = 21;
    static constexpr size_t charset_name_size = 51;

    uint16_t record_length = wire_size;
    uint8_t protocol_major = 2;
    uint16_t protocol_minor = 10;
    app_connect_status status = app_connect_status::accepted;
    strm_client_kind client_kind = strm_client_kind::embedded_sql;
    ProductVersion version = client_version;
    int16_t liveness_timeout = 0;  // seconds
    encryption_type encryption = encryption_type::none;
    uint64_t echo = 0;  // the reply must carry it unchanged
    uint16_t packet_size = default_packet_size;
    Flags<app_connect_flag> flags = {};
    uint16_t compression_threshold = 0;
    uint16_t idle_timeout = 0;
    std::string charset_label = {};
    std::string language = {};
    std::string language_continuation = {};
    std::string charset_name = {};
};

using AppConnectBytes = std::array<uint8_t, AppConnect::wire_size>;

[[nodiscard]] AppConnectBytes app_connect_encode(const AppConnect& record);

// The fields that the shorter record of an older server lacks are zero or empty; surplus bytes are ignored.
[[nodiscard]] AppConnect app_connect_decode(Bytes record);

// What is wrong with a received record, as a text for the log; nothing when it is well formed.
[[nodiscard]] std::optional<std::string_view> app_connect_fault(Bytes record);

}  // namespace qv

#include "streams/app_connect.h"

#include <algorithm>

namespace qv {
namespace {

constexpr size_t reserved_size = 9;

// The record grew with the protocol's minor version.
constexpr uint8_t oldest_protocol_major = 2;
constexpr uint16_t minor_with_checked_names = 6;
constexpr uint16_t minor_with_long_names = 10;
constexpr size_t first_record_size = 75;
constexpr size_t second_record_size = 106;

constexpr uint8_t oldest_server_version = 6;
constexpr uint8_t newest_server_version = 19;

struct TextField {
    size_t offset;
    size_t size;
    uint16_t checked_from_minor;
    std::string_view fault;
};

constexpr auto text_fields = std::to_array<TextField>({
    {44, AppConnect::charset_label_size, minor_with_checked_names, "Charset corrupted"},
    {127, AppConnect::charset_name_size, minor_with_long_names, "Charset (extra) corrupted"},
    {75, AppConnect::language_size, minor_with_checked_names, "Language corrupted"},
    {106, AppConnect::language_continuation_size, minor_with_long_names, "Language (extra) corrupted"},
});

AppConnectBytes padded(Bytes record) {
    AppConnectBytes whole{};
    std::ranges::copy(record.first(std::min(record.size(), whole.size())), whole.begin());
    return whole;
}

// Versions that this library does not know may have any size.
bool size_suits_version(const AppConnect& record) {
    const uint16_t minor = record.protocol_minor;
    if (record.protocol_major != oldest_protocol_major || minor == 0 || minor > minor_with_long_names) return true;
    if (minor == minor_with_long_names) return record.record_length == AppConnect::wire_size;
    return record.record_length == (minor == 1 ? first_record_size : second_record_size);
}

bool is_zero_padded_text(Bytes field) {
    const Bytes padding = field.subspan(terminated_text_of(field).size());
    return !padding.empty() && std::ranges::all_of(padding, [](uint8_t byte) { return byte == 0; });
}

}  // namespace

AppConnectBytes app_connect_encode(const AppConnect& record) {
    AppConnectBytes bytes{};
    ByteWriter out{bytes};
    out.le_u16(record.record_length).u8(record.protocol_major).le(record.status).le(record.client_kind);
    out.u8(record.version.major).u8(record.version.minor).le_i16(record.liveness_timeout).le(record.encryption);
    out.le_u64(record.echo).le_u16(record.protocol_minor).le_u16(record.packet_size).le_u32(record.flags.bits());
    out.le_u16(record.compression_threshold).le_u16(record.idle_timeout);
    out.le_u16(record.version.build).u8(record.version.patch).zeros(reserved_size);
    out.text_field(record.charset_label, AppConnect::charset_label_size);
    out.text_field(record.language, AppConnect::language_size);
    out.text_field(record.language_continuation, AppConnect::language_continuation_size);
    out.text_field(record.charset_name, AppConnect::charset_name_size);
    return bytes;
}

AppConnect app_connect_decode(Bytes record) {
    const AppConnectBytes whole = padded(record);
    ByteReader in{whole};
    AppConnect fields;
    fields.record_length = in.le_u16();
    fields.protocol_major = in.u8();
    fields.status = in.le<app_connect_status>();
    fields.client_kind = in.le<strm_client_kind>();
    fields.version.major = in.u8();
    fields.version.minor = in.u8();
    fields.liveness_timeout = in.le_i16();
    fields.encryption = in.le<encryption_type>();
    fields.echo = in.le_u64();
    fields.protocol_minor = in.le_u16();
    fields.packet_size = in.le_u16();
    fields.flags = Flags<app_connect_flag>::from_bits(in.le_u32());
    fields.compression_threshold = in.le_u16();
    fields.idle_timeout = in.le_u16();
    fields.version.build = in.le_u16();
    fields.version.patch = in.u8();
    in.skip(reserved_size);
    fields.charset_label = in.text_field(AppConnect::charset_label_size);
    fields.language = in.text_field(AppConnect::language_size);
    fields.language_continuation = in.text_field(AppConnect::language_continuation_size);
    fields.charset_name = in.text_field(AppConnect::charset_name_size);
    return fields;
}

std::optional<std::string_view> app_connect_fault(Bytes record) {
    const AppConnectBytes whole = padded(record);
    const AppConnect fields = app_connect_decode(whole);
    if (fields.record_length != record.size()) return "AppConnect size doesn't match";
    if (record.size() < first_record_size) return "AppConnect Packet too small";
    if (fields.protocol_major < oldest_protocol_major) return "Streams major version too small";
    if (!size_suits_version(fields)) return "Major version and app connect size don't match";
    if (fields.packet_size < min_packet_size || fields.packet_size > max_packet_size) return "Max packet size invalid";
    if (fields.version.major < oldest_server_version || fields.version.major > newest_server_version) {
        return "DB Version invalid";
    }
    for (const TextField& field : text_fields) {
        if (fields.protocol_minor < field.checked_from_minor) continue;
        if (!is_zero_padded_text(Bytes{whole}.subspan(field.offset, field.size))) return field.fault;
    }
    return std::nullopt;
}

}  // namespace qv

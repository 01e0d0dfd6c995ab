#include "streams/transport/discovery/discovery_packet.h"

#include <algorithm>
#include <array>
#include <bit>

#include "streams/packet.h"

namespace qv {
namespace {

struct Magic {
    discovery_kind kind;
    discovery_form form;
    std::string_view text;
};
constexpr Magic magics[] = {
    {discovery_kind::request, discovery_form::strm, "STRMBROAD"},
    {discovery_kind::reply, discovery_form::strm, "STRMBRESP"},
    {discovery_kind::request, discovery_form::spx, "_TW60SPXBROAD_"},
    {discovery_kind::reply, discovery_form::spx, "_TW60SPXBRESP_"},
};

constexpr std::string_view tds_marker = "CONNECTIONLESS_TDS";
constexpr size_t tds_header_size = 32;
constexpr uint32_t tds_request_value = 1;
enum class tds_direction : uint8_t { request = 0, reply = 1 };

constexpr uint16_t no_option_block = 0;
constexpr uint16_t first_version = 1;
constexpr uint16_t current_version = 3;
constexpr uint16_t options_in_first_version_reply = 2;

constexpr uint16_t block_header_rest = 4;
constexpr uint8_t known_option_count = 8;
constexpr size_t max_option_text_length = UINT8_MAX - 1;
constexpr size_t max_option_block_size = 2 + block_header_rest + known_option_count * (2 + UINT8_MAX);

constexpr Flags usual_options{discovery_option::name, discovery_option::port, discovery_option::value_3,
                              discovery_option::value_4, discovery_option::value_7};

discovery_option option_with_id(uint8_t id) {
    return static_cast<discovery_option>(1U << id);
}

bool is_tds(discovery_kind kind) {
    return kind == discovery_kind::tds_request || kind == discovery_kind::tds_reply;
}

bool may_have_options(const c_strm_bcast_pkt& packet) {
    return is_tds(packet.kind) || packet.form == discovery_form::strm;
}

std::string_view magic_of(const c_strm_bcast_pkt& packet) {
    for (const Magic& magic : magics) {
        if (magic.kind == packet.kind && magic.form == packet.form) return magic.text;
    }
    return {};
}

// Reading

void detect_form(c_strm_bcast_pkt& packet, Bytes datagram) {
    packet.kind = discovery_kind::tds_request;
    for (const Magic& magic : magics) {
        if (!text_of(datagram).starts_with(magic.text)) continue;
        packet.kind = magic.kind;
        packet.form = magic.form;
    }
}

bool read_tds_header(c_strm_bcast_pkt& packet, ByteReader& in, transport_header header) {
    if (header == transport_header::included) {
        const size_t datagram_length = in.remaining();
        const Bytes bytes = in.bytes(long_header_size);
        if (!in.ok() || strm_pkt_length(bytes.data()) != datagram_length) return false;
    }
    if (text_of(in.bytes(in.u8())) != tds_marker) return false;
    packet.tds_value = in.be_u32();

    const auto direction = in.le<tds_direction>();
    packet.kind = direction == tds_direction::reply ? discovery_kind::tds_reply : discovery_kind::tds_request;
    return in.ok() && direction <= tds_direction::reply;
}

bool read_named_header(c_strm_bcast_pkt& packet, ByteReader& in) {
    const std::string_view magic = magic_of(packet);
    if (text_of(in.bytes(magic.size())) != magic) return false;
    packet.name = in.terminated_text();
    return in.ok();
}

std::optional<std::string> read_text(Bytes value) {
    return value.empty() ? std::nullopt : std::optional<std::string>{terminated_text_of(value)};
}

// A value that is too short leaves the field as it was.
template <class T>
void read_number(Bytes value, T& field) {
    if (value.size() < sizeof(T)) return;
    field = 0;
    for (const uint8_t byte : value.first(sizeof(T))) field = static_cast<T>(field << 8 | byte);
}

void read_option(c_strm_bcast_pkt& packet, discovery_option option, Bytes value) {
    packet.present.set(option);
    switch (option) {
        case discovery_option::name: packet.name = read_text(value); break;
        case discovery_option::address_text: packet.address_text = terminated_text_of(value); break;
        case discovery_option::databases: packet.databases = read_text(value); break;
        case discovery_option::value_3: read_number(value, packet.value_3); break;
        case discovery_option::value_4: read_number(value, packet.value_4); break;
        case discovery_option::value_5: read_number(value, packet.value_5); break;
        case discovery_option::value_7: read_number(value, packet.value_7); break;
        case discovery_option::port:
            if (packet.version < first_version) break;
            if (value.empty()) packet.port = 0;
            read_number(value, packet.port);
            break;
    }
}

bool read_option_block(c_strm_bcast_pkt& packet, ByteReader& in) {
    const uint16_t header_length = in.be_u16();
    ByteReader header{in.rest()};
    packet.version = header.be_u16();
    const uint16_t count = header.be_u16();
    in.skip(header_length);
    if (!header.ok() || !in.ok()) return false;

    const bool early_reply = packet.kind == discovery_kind::reply && packet.version <= first_version;
    for (uint32_t position = 1; position <= count; ++position) {
        const uint8_t id = in.u8();
        const Bytes value = in.bytes(in.u8());
        if (!in.ok()) return false;
        if (id < known_option_count) read_option(packet, option_with_id(id), value);
        if (early_reply && position == options_in_first_version_reply) return true;
    }
    return in.at_end() || packet.version > current_version;
}

// Writing

void write_tds_header(const c_strm_bcast_pkt& packet, ByteWriter& out) {
    out.le(packet_type::discovery).zeros(long_header_size - sizeof(packet_type));
    out.u8(tds_marker.size()).text(tds_marker).be_u32(packet.tds_value);
    out.le(packet.is_reply() ? tds_direction::reply : tds_direction::request);
}

void write_named_header(const c_strm_bcast_pkt& packet, ByteWriter& out) {
    out.text(magic_of(packet));
    if (packet.name) out.terminated_text(*packet.name);
}

void write_text(std::optional<std::string_view> text, ByteWriter& out) {
    if (text) out.terminated_text(text->substr(0, max_option_text_length));
}

void write_option_value(const c_strm_bcast_pkt& packet, discovery_option option, ByteWriter& out) {
    switch (option) {
        case discovery_option::name: write_text(packet.name, out); break;
        case discovery_option::port: out.be_u16(packet.is_reply() ? packet.port : 0); break;
        case discovery_option::address_text: write_text(packet.address_text, out); break;
        case discovery_option::value_3: out.u8(packet.value_3); break;
        case discovery_option::value_4: out.le_u64(__builtin_bswap64(packet.value_4)); break;
        case discovery_option::value_5: out.be_u16(packet.value_5); break;
        case discovery_option::databases: write_text(packet.databases, out); break;
        case discovery_option::value_7: out.be_u16(packet.value_7); break;
    }
}

void write_option_block(const c_strm_bcast_pkt& packet, ByteWriter& out) {
    const Flags options = packet.is_reply() ? packet.present | discovery_option::value_3 : packet.present;
    out.be_u16(block_header_rest).be_u16(packet.version).be_u16(static_cast<uint16_t>(std::popcount(options.bits())));
    for (uint8_t id = 0; id < known_option_count; ++id) {
        if (!options.has(option_with_id(id))) continue;
        std::array<uint8_t, UINT8_MAX> room;
        ByteWriter value{room};
        write_option_value(packet, option_with_id(id), value);
        out.u8(id).u8(static_cast<uint8_t>(value.size())).bytes(value.written());
    }
}

}  // namespace

c_strm_bcast_pkt::c_strm_bcast_pkt(discovery_kind packet_kind, std::optional<std::string_view> server_name,
                                   discovery_form packet_form)
    : kind{packet_kind},
      form{packet_form},
      version{kind == discovery_kind::request ? first_version : current_version},
      present{kind == discovery_kind::unknown ? Flags<discovery_option>{} : usual_options},
      name{server_name} {}

c_strm_bcast_pkt c_strm_bcast_pkt::tds_request(std::optional<std::string_view> server_name) {
    c_strm_bcast_pkt request{discovery_kind::tds_request, server_name};
    request.tds_value = tds_request_value;
    return request;
}

void c_strm_bcast_pkt::set_databases(std::optional<std::string_view> names) {
    databases = names;
    present.set(discovery_option::databases);
}

bool c_strm_bcast_pkt::parse(Bytes datagram, transport_header header) {
    present = {};
    value_3 = 0;
    value_7 = 0;
    if (kind == discovery_kind::unknown) detect_form(*this, datagram);

    ByteReader in{datagram};
    if (!(is_tds(kind) ? read_tds_header(*this, in, header) : read_named_header(*this, in))) return false;
    if (in.at_end()) {
        version = no_option_block;
        return true;
    }
    return !may_have_options(*this) || read_option_block(*this, in);
}

std::vector<uint8_t> c_strm_bcast_pkt::write() const {
    std::vector<uint8_t> bytes(tds_header_size + (name ? name->size() : 0) + max_option_block_size);
    ByteWriter out{bytes};
    if (is_tds(kind)) {
        write_tds_header(*this, out);
    } else {
        write_named_header(*this, out);
    }
    if (version != no_option_block && may_have_options(*this)) write_option_block(*this, out);

    bytes.resize(out.size());
    if (is_tds(kind)) strm_pkt_set_length(bytes.data(), bytes.data() + bytes.size());
    return bytes;
}

}  // namespace qv

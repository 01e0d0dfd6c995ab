#include "values.h"

#include <cctype>
#include <cstdio>

namespace qv::test {
namespace {

enum class form { signed_integer, unsigned_integer, real, text, binary, record };

struct Type {
    uint8_t descriptor;
    uint8_t value;
    form value_form;
    size_t size = 0;
};

constexpr Type types[] = {
    {type_tag::int16, value_tag::int16, form::signed_integer, 2},
    {type_tag::int32, value_tag::int32, form::signed_integer, 4},
    {type_tag::int64, value_tag::int64, form::signed_integer, 8},
    {type_tag::bit, value_tag::bit, form::unsigned_integer, 1},
    {type_tag::uint8, value_tag::uint8, form::unsigned_integer, 1},
    {type_tag::uint16, value_tag::uint16, form::unsigned_integer, 2},
    {type_tag::uint32, value_tag::uint32, form::unsigned_integer, 4},
    {type_tag::uint64, value_tag::uint64, form::unsigned_integer, 8},
    {type_tag::float32, value_tag::float32, form::real, 4},
    {type_tag::float64, value_tag::float64, form::real, 8},
    {type_tag::string, value_tag::string, form::text},
    {type_tag::varchar, value_tag::varchar, form::text},
    {type_tag::long_text, value_tag::long_text, form::text},
    {type_tag::date, value_tag::date, form::text},
    {type_tag::time, value_tag::time, form::text},
    {type_tag::timestamp, value_tag::timestamp, form::text},
    {type_tag::nstring, value_tag::nstring, form::text},
    {type_tag::nvarchar, value_tag::nvarchar, form::text},
    {type_tag::long_ntext, value_tag::long_ntext, form::text},
    {type_tag::binary, value_tag::binary, form::binary},
    {type_tag::long_binary, value_tag::long_binary, form::binary},
    {type_tag::decimal, value_tag::decimal, form::record},
    {type_tag::numeric, value_tag::numeric, form::record},
    {type_tag::timestamp_record, value_tag::timestamp_record, form::record},
};

// The first row whose name begins the declared type decides.
constexpr std::pair<std::string_view, uint8_t> declared_types[] = {
    {"INT", type_tag::int32},      {"BIGINT", type_tag::int64},     {"SMALLINT", type_tag::int16},
    {"DOUBLE", type_tag::float64}, {"REAL", type_tag::float32},     {"CHAR", type_tag::string},
    {"TEXT", type_tag::long_text}, {"BLOB", type_tag::long_binary}, {"BINARY", type_tag::binary},
    {"", type_tag::varchar},
};

constexpr uint16_t nullable = 1;
constexpr uint32_t default_length = 254;
constexpr size_t most_inline_bytes = 250;
constexpr size_t direct_chunk_overhead = 8;
constexpr uint16_t first_protocol_with_direct_chunks = 10;

const Type* find_type(uint8_t Type::*column, uint8_t item_tag) {
    const Type* type = std::ranges::find(types, item_tag, column);
    return type != std::end(types) ? type : nullptr;
}

void encode_bytes(Items& reply, const Terms& terms, uint8_t item_tag, std::string_view bytes, uint32_t room) {
    if (bytes.size() > room) reply.number(tag::full_length, static_cast<uint32_t>(bytes.size()));
    bytes = bytes.substr(0, room);
    if (bytes.size() > most_inline_bytes && terms.protocol_minor >= first_protocol_with_direct_chunks) {
        reply.direct(item_tag, bytes, terms.packet_size - direct_chunk_overhead);
    } else {
        reply.item(item_tag, bytes);
    }
}

}  // namespace

Descriptor::Descriptor(const Item& item) : type{item.tag}, length{item.at<uint32_t>()} {}

Value decode_value(const Item& item) {
    const Type* type = find_type(&Type::value, item.tag);
    if (type == nullptr) return {};
    const auto unused_bits = 64 - 8 * type->size;
    switch (type->value_form) {
        case form::signed_integer: return {bridge_integer, item.at<int64_t>() << unused_bits >> unused_bits};
        case form::unsigned_integer: return {bridge_integer, item.at<int64_t>()};
        case form::real: return {.kind = bridge_real, .real = type->size == 4 ? item.at<float>() : item.at<double>()};
        case form::text: return {.kind = bridge_text, .bytes = item.data};
        default: return {.kind = bridge_blob, .bytes = item.data};
    }
}

void encode_value(Items& reply, const Terms& terms, const Descriptor& wanted, const Value& value, size_t offset) {
    const Type* type = find_type(&Type::descriptor, wanted.type);
    if (type == nullptr) return;
    if (value.kind == bridge_null) {
        reply.item(tag::null);
        return;
    }
    switch (type->value_form) {
        case form::signed_integer:
        case form::unsigned_integer: reply.item(type->value, packed(value.integer).substr(0, type->size)); break;
        case form::real:
            reply.item(type->value, type->size == 4 ? packed(static_cast<float>(value.real)) : packed(value.real));
            break;
        case form::record: reply.item(type->value, value.bytes); break;
        default:
            const std::string_view rest = std::string_view{value.bytes}.substr(std::min(offset, value.bytes.size()));
            encode_bytes(reply, terms, type->value, rest, wanted.length);
    }
}

void describe_column(Items& reply, const Column& column) {
    std::string declared = column.declared_type;
    for (char& letter : declared) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const uint8_t descriptor =
        std::ranges::find_if(declared_types, [&](const auto& row) { return declared.starts_with(row.first); })->second;

    if (find_type(&Type::descriptor, descriptor)->size != 0) {
        reply.number(descriptor, nullable);
    } else {
        const bool is_long = descriptor == type_tag::long_text || descriptor == type_tag::long_binary;
        uint32_t length = is_long ? INT32_MAX : default_length;
        std::sscanf(declared.c_str(), "%*[^(](%u", &length);
        reply.number(descriptor, length, nullable);
    }
    reply.item(tag::text, column.name);
}

}  // namespace qv::test

/*
 * Describes each type of application variable in one table, from which its memory form, wire type
 * and sizes are read. A second table, built at compile time, turns a type code into a row, so that
 * a lookup is a single index. Sizes are kept as small rules, a basis and an added constant, which
 * are worked out against a variable's sqllen when asked for. The way back, from a column's wire
 * type to a host type, searches the rows in order. All of it is constant data, so any thread may
 * use it without a lock.
 */
#include "esql/host_types.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

constexpr a_size_rule exactly(uint8_t size) {
    return {a_size_rule::basis::nothing, size};
}
constexpr a_size_rule length_plus(uint8_t added) {
    return {a_size_rule::basis::length, added};
}
constexpr a_size_rule digits_plus(uint8_t added) {
    return {a_size_rule::basis::precision, added};
}
// Packed decimals hold two digits in a byte and the sign in the last half byte: with 1 added, a
// precision of 5 takes 5 / 2 + 1 = 3 bytes.
constexpr a_size_rule packed_plus(uint8_t added) {
    return {a_size_rule::basis::packed_precision, added};
}

constexpr a_size_rule as_text = length_plus(1);
constexpr a_size_rule by_default = exactly(10);

using enum host_form;
using wire = wire_type;

// The columns are code, form, wire type, storage size, display size and date subtype. The first
// row must stay the fallback for unknown codes. The additions cover what surrounds the bytes: 13
// for a long value is its 12-byte header and 1 more, and 14 for the national one leaves 2. Display
// sizes include the terminator: 12 for a 32-bit integer holds the 11 characters of -2147483648 and
// a zero.
constexpr auto host_types = std::to_array<a_host_type>({
    {-1, local_only, wire::unsupported, by_default, by_default},
    {QV_TYPE_NONE, untyped, wire::none, by_default, by_default},
    {QV_TYPE_DATE_TEXT, terminated_text, wire::date_time, length_plus(1), as_text, date_time_subtype::date},
    {QV_TYPE_TIME_TEXT, terminated_text, wire::date_time, length_plus(1), as_text, date_time_subtype::time},
    {QV_TYPE_TIMESTAMP_RECORD, fixed_size, wire::timestamp_record, exactly(timestamp_record_size), exactly(50)},
    {QV_TYPE_TIMESTAMP_TEXT, terminated_text, wire::date_time, length_plus(1), as_text, date_time_subtype::timestamp},
    {QV_TYPE_COUNTED_TEXT, counted, wire::varchar, length_plus(3), as_text},
    {QV_TYPE_PADDED_TEXT, padded_text, wire::fixed_char, length_plus(0), as_text},
    {QV_TYPE_LONG_TEXT, long_value, wire::long_varchar, length_plus(13), as_text},
    {QV_TYPE_TEXT, terminated_text, wire::string, length_plus(1), as_text},
    {QV_TYPE_DOUBLE, fixed_size, wire::double_float, exactly(8), exactly(18)},
    {QV_TYPE_FLOAT, fixed_size, wire::single_float, exactly(4), exactly(12)},
    {QV_TYPE_DECIMAL, decimal, wire::decimal, packed_plus(1), digits_plus(3)},
    {QV_TYPE_RAW, local_only, wire::unsupported, length_plus(0), by_default},
    {QV_TYPE_PREFIXED_DECIMAL, local_only, wire::unsupported, packed_plus(3), digits_plus(3)},
    {QV_TYPE_INT32, fixed_size, wire::integer, exactly(4), exactly(12)},
    {QV_TYPE_INT16, fixed_size, wire::smallint, exactly(2), exactly(7)},
    {QV_TYPE_COUNTED_BINARY, counted, wire::binary, length_plus(3), as_text},
    {QV_TYPE_LONG_BINARY, long_value, wire::long_binary, length_plus(13), as_text},
    {QV_TYPE_VARIABLE, host_form::variable, wire::variable, length_plus(1), by_default},
    {QV_TYPE_INT8, fixed_size, wire::tinyint, exactly(1), exactly(4)},
    {QV_TYPE_INT64, fixed_size, wire::bigint, exactly(8), exactly(22)},
    {QV_TYPE_UINT32, fixed_size, wire::unsigned_int, exactly(4), exactly(12)},
    {QV_TYPE_UINT16, fixed_size, wire::unsigned_smallint, exactly(2), exactly(7)},
    {QV_TYPE_UINT64, fixed_size, wire::unsigned_bigint, exactly(8), exactly(22)},
    {QV_TYPE_BIT, fixed_size, wire::bit, exactly(1), exactly(3)},
    {QV_TYPE_NTEXT, terminated_text, wire::nstring, length_plus(2), as_text},
    {QV_TYPE_PADDED_NTEXT, padded_text, wire::fixed_nchar, length_plus(0), as_text},
    {QV_TYPE_COUNTED_NTEXT, counted, wire::nvarchar, length_plus(4), as_text},
    {QV_TYPE_LONG_NTEXT, long_value, wire::long_nchar, length_plus(14), as_text},
});

// Every fetch looks up the type of every variable. Codes without a row lead to the first.
constexpr auto row_of_code = [] {
    // The zeros send every code without a row to row 0.
    std::array<uint8_t, QV_TYPE_MASK + 1> rows{};
    // Starts at 1 because the fallback's code of -1 is no index. A code beyond the mask would stop
    // the build, as this runs at compile time.
    for (size_t row = 1; row < host_types.size(); ++row) rows[host_types[row].code] = static_cast<uint8_t>(row);
    return rows;
}();

// Several wire types share a host type, and one is never suggested.
wire_type suggested_wire_type(wire_type described) {
    switch (described) {
        case wire::numeric: return wire::decimal;
        case wire::real: return wire::single_float;
        // Both have rows in the table that the search would otherwise find: the send-only type,
        // and the fallback with its code of -1.
        case wire::variable:
        case wire::unsupported: return wire::none;
        default: return described;
    }
}

// A decimal of precision 10 has a storage size of 10 / 2 + 1 = 6 and a display size of 10 + 3 =
// 13.
int32_t size_by(a_size_rule rule, const a_sqlvar& sqlvar) {
    switch (rule.base) {
        case a_size_rule::basis::length: return declared_length(sqlvar) + rule.added;
        case a_size_rule::basis::precision: return decimal_precision(sqlvar.sqllen) + rule.added;
        case a_size_rule::basis::packed_precision: return (decimal_precision(sqlvar.sqllen) / 2) + rule.added;
        case a_size_rule::basis::nothing: break;
    }
    return rule.added;
}

}  // namespace

// Relies on the national codes being consecutive, with no other type's code between them.
bool a_host_type::national() const {
    return code >= QV_TYPE_NTEXT && code <= QV_TYPE_LONG_NTEXT;
}

const a_host_type& host_type_of(int16_t sqltype) {
    // The mask keeps the index inside the table for any sqltype, negative ones included.
    return host_types[row_of_code[sqltype & QV_TYPE_MASK]];
}

const a_host_type* host_type_for_column(const a_value_type& column) {
    const wire_type wanted = suggested_wire_type(column.type);
    for (const a_host_type& type : host_types) {
        // The three date and time texts share one wire type, so only the subtype tells them apart.
        if (type.wire == wanted && (wanted != wire::date_time || type.subtype == column.subtype)) return &type;
    }
    return wanted == wire::date_time ? nullptr : &host_type_of(QV_TYPE_NONE);
}

int32_t declared_length(const a_sqlvar& variable) {
    const bool is_counted = host_type_of(variable.sqltype).form == counted;
    // The 16 bits are read as unsigned for counted types: an sqllen of -1 means 65535 there and
    // stays -1 elsewhere.
    return is_counted ? static_cast<uint16_t>(variable.sqllen) : variable.sqllen;
}

int32_t storage_size(const a_sqlvar& variable) {
    return size_by(host_type_of(variable.sqltype).storage, variable);
}

int32_t display_length(const a_sqlvar& variable) {
    // A counted text of declared length 65535 would need 65536 and is held to 32767.
    return std::min(size_by(host_type_of(variable.sqltype).display, variable), max_variable_length);
}

}  // namespace qv

#include "esql/statement/value_lengths.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "esql/statement/statement_call.h"

namespace qv {
namespace {

constexpr uint32_t max_long_length = std::numeric_limits<int32_t>::max();

// With the terminator. A text that does not end within `limit` bytes is longer than that, by however little.
uint32_t terminated_length(const void* text, int32_t limit) {
    return static_cast<uint32_t>(strnlen(static_cast<const char*>(text), std::max(limit, 0))) + 1;
}

uint32_t wide_terminated_length(const void* text) {
    const auto* bytes = static_cast<const uint8_t*>(text);
    uint32_t length = 0;
    while (length < max_variable_length && le_get_u16(bytes + length) != 0) length += sizeof(char16_t);
    return length + uint32_t{sizeof(char16_t)};
}

sqlcode measure_terminated_text(const a_sqlca_context& context, const a_host_type& host, const a_sqlvar& variable,
                                uint32_t& length) {
    const a_connection_record& connection = *context.current_record;
    if (host.national() && connection.nchar_width == sizeof(char16_t)) {
        length = wide_terminated_length(variable.sqldata);
        return sqlcode::ok;
    }
    const bool must_end_inside = connection.login_flag && host.wire != wire_type::date_time;
    length = terminated_length(variable.sqldata, must_end_inside ? variable.sqllen : max_variable_length);
    return must_end_inside && int64_t{length} > variable.sqllen ? sqlcode::unterminated_string : sqlcode::ok;
}

sqlcode measure_long_value(const a_sqlca_context& context, const a_host_type& host, const a_sqlvar& variable,
                           uint32_t& length) {
    const a_long_value_header header = long_header_of(variable);
    length = header.stored_length;
    if (header.capacity > max_long_length || length > header.capacity) return sqlcode::invalid_sqlda;
    return !host.national() || is_whole_characters(context, length) ? sqlcode::ok : sqlcode::invalid_variable_length;
}

sqlcode sqlvar_input_length(const a_sqlca_context& context, const a_sqlvar& variable, uint32_t& length) {
    length = 0;
    if (variable.sqldata == nullptr || (variable.sqlind != nullptr && *variable.sqlind < 0)) return sqlcode::ok;

    const a_host_type& host = host_type_of(variable.sqltype);
    sqlcode code = sqlcode::ok;
    switch (host.form) {
        case host_form::untyped: return sqlcode::untyped_value;
        case host_form::local_only: return sqlcode::invalid_host_type;
        case host_form::long_value: return measure_long_value(context, host, variable, length);
        case host_form::fixed_size: break;
        case host_form::terminated_text: code = measure_terminated_text(context, host, variable, length); break;
        case host_form::variable: length = terminated_length(variable.sqldata, max_variable_length); break;
        case host_form::padded_text:
        case host_form::decimal: length = storage_size(variable); break;
        case host_form::counted:
            length = le_get<count_prefix>(variable.sqldata);
            if (host.national() && !is_whole_characters(context, length)) code = sqlcode::invalid_variable_length;
            break;
    }
    return code == sqlcode::ok && length > max_variable_length ? sqlcode::invalid_sqlda : code;
}

// Only these forms can be too small for a value.
constexpr bool may_be_cut(host_form form) {
    return form == host_form::terminated_text || form == host_form::padded_text || form == host_form::counted ||
           form == host_form::long_value;
}

// Only these keep the length of their value in their data.
constexpr bool holds_its_length(host_form form) {
    return form == host_form::counted || form == host_form::long_value;
}

// The size that the variable would have needed for a value of this length; 0 when it has that.
int64_t missing_size(const a_sqlvar& variable, host_form form, int64_t length) {
    const auto needed = [&](int64_t room, size_t overhead) -> int64_t { return length > room ? length + overhead : 0; };
    switch (form) {
        case host_form::terminated_text: return needed(variable.sqllen - 1, 1);
        case host_form::padded_text: return needed(variable.sqllen, 0);
        case host_form::counted: return needed(counted_capacity(variable), sizeof(count_prefix));
        case host_form::long_value:
            if (variable.sqldata == nullptr) return 0;
            return needed(long_header_of(variable).capacity, sizeof(a_long_value_header));
        default: return 0;
    }
}

int16_t fetched_indicator(const a_sqlvar& variable, host_form form, int32_t cell) {
    if (cell <= 0) return static_cast<int16_t>(cell);
    return static_cast<int16_t>(std::min<int64_t>(missing_size(variable, form, cell), max_variable_length));
}

void sqlvar_set_value_length(const a_sqlvar& variable, host_form form, int32_t length) {
    if (form == host_form::counted) {
        le_put(variable.sqldata, static_cast<count_prefix>(std::min(counted_capacity(variable), length)));
    } else {
        a_long_value_header header = long_header_of(variable);
        header.full_length = length;
        header.stored_length = std::min(header.capacity, header.full_length);
        le_put(variable.sqldata, header);
    }
}

// Called for every fetched variable, and so keeps inline what most of them need: a value that cannot be cut leaves
// its indicator 0, or the negative one that the cell holds.
inline void sqlvar_set_fetched_length(const a_sqlvar& variable, host_form form, int32_t cell) {
    if (!may_be_cut(form)) {
        if (variable.sqlind != nullptr) *variable.sqlind = static_cast<int16_t>(std::min(cell, 0));
        return;
    }
    if (variable.sqlind != nullptr) *variable.sqlind = fetched_indicator(variable, form, cell);
    if (holds_its_length(form) && variable.sqldata != nullptr && cell >= 0)
        sqlvar_set_value_length(variable, form, cell);
}

bool has_possible_length(const a_sqlvar& variable) {
    switch (host_type_of(variable.sqltype).form) {
        case host_form::terminated_text:
        case host_form::padded_text: return variable.sqllen >= 0;
        case host_form::counted: return counted_capacity(variable) >= 0;
        case host_form::long_value: return long_header_of(variable).capacity <= max_long_length;
        default: return true;
    }
}

}  // namespace

bool is_whole_characters(const a_sqlca_context& context, uint32_t length) {
    return length % context.current_record->nchar_width == 0;
}

bool sqlvar_check_length(a_sqlca_context& context, const a_sqlvar& variable) {
    return variable.sqldata == nullptr || has_possible_length(variable) ||
           refuse(context, sqlcode::invalid_variable_length);
}

bool bind_list_set_input_lengths(a_sqlca_context& context, std::span<const a_sqlvar> variables, a_bind_list& list) {
    size_t index = 0;
    for (a_bind_item& item : list) {
        const sqlcode code = sqlvar_input_length(context, variables[index++], item.length);
        if (code != sqlcode::ok) return refuse(context, code);
    }
    return true;
}

void sqlda_set_fetched_lengths(std::span<a_sqlvar> variables, std::span<const int32_t> cells) {
    for (size_t index = 0; index < variables.size(); ++index) {
        const a_sqlvar& variable = variables[index];
        sqlvar_set_fetched_length(variable, host_type_of(variable.sqltype).form, cells[index]);
    }
}

void sqlda_set_fetched_lengths(std::span<a_sqlvar> variables, std::span<const int32_t> cells,
                               std::span<const host_form> column_forms) {
    const size_t columns = column_forms.size();
    if (columns == 0 || variables.size() % columns != 0) return sqlda_set_fetched_lengths(variables, cells);
    for (size_t first = 0; first < variables.size(); first += columns) {
        for (size_t column = 0; column < columns; ++column)
            sqlvar_set_fetched_length(variables[first + column], column_forms[column], cells[first + column]);
    }
}

}  // namespace qv

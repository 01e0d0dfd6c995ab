#include "esql/statement/description.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "esql/sqlda.h"
#include "esql/statement/value_lengths.h"

namespace qv {
namespace {

// The attribute bits that the server has for the application, and the one that the library adds to them.
constexpr uint16_t indicator_attributes = 0xFE00;
constexpr uint16_t indicator_has_label = 0x100;

std::span<const a_bind_item> columns_of(const a_bind_list* list) {
    return list != nullptr ? list->items() : std::span<const a_bind_item>{};
}

int16_t capped(size_t number, int32_t most = max_variable_length) {
    return static_cast<int16_t>(std::min<size_t>(number, most));
}

std::optional<std::string_view> chosen_name(const a_bind_item& column, uint16_t name_choice) {
    const char* name = name_choice == QV_NAME_COLUMN ? column.name.data() : column.label.data();
    return name != nullptr ? std::optional<std::string_view>{name} : std::nullopt;
}

void set_short_name(a_sqlname& target, std::optional<std::string_view> name) {
    const size_t length = name.value_or("").copy(target.data, sizeof target.data - 1);
    target.data[length] = '\0';
    target.length = name ? static_cast<uint16_t>(length + 1) : 0;
}

int16_t suggested_length(const a_sqlca_context& context, const a_bind_item& column, const a_host_type* host) {
    if (host != nullptr && host->form == host_form::fixed_size) return host->storage.added;
    if (host != nullptr && host->form == host_form::decimal) return decimal_sqllen(column.precision, column.scale);
    const int32_t unit = host != nullptr && host->national() ? context.current_record->nchar_width : 1;
    return capped(column.length, max_variable_length - (max_variable_length % unit));
}

void sqlvar_set_attributes(const a_bind_item& column, a_sqlvar& variable) {
    if (column.attributes.has(column_attribute::nullable)) variable.sqltype |= QV_TYPE_NULLABLE;
    if (variable.sqlind == nullptr) return;
    const uint16_t label_bit = column.label.data() != nullptr ? indicator_has_label : 0;
    *variable.sqlind = static_cast<int16_t>((column.attributes.bits() & indicator_attributes) | label_bit);
}

void sqlvar_from_column(const a_sqlca_context& context, const a_bind_item& column, a_sqlvar& variable,
                        uint16_t name_choice) {
    const a_host_type* host = host_type_for_column(column);
    if (host != nullptr) variable.sqltype = host->code;
    variable.sqllen = suggested_length(context, column, host);
    set_short_name(variable.sqlname, chosen_name(column, name_choice));
    sqlvar_set_attributes(column, variable);
}

// What a variable needs besides the bytes of a name; nothing for one that cannot take a name.
std::optional<int32_t> name_overhead(const a_host_type& host) {
    if (host.form == host_form::counted) return int32_t{sizeof(count_prefix)};
    if (host.form == host_form::padded_text) return 0;
    if (host.form == host_form::terminated_text && host.wire != wire_type::date_time) return 1;
    return std::nullopt;
}

bool store_name(const a_sqlvar& variable, std::string_view name) {
    const a_host_type& host = host_type_of(variable.sqltype);
    const std::optional<int32_t> overhead = name_overhead(host);
    const int32_t size = declared_length(variable);
    if (variable.sqldata == nullptr || !overhead || size < *overhead) return false;

    const std::string_view kept = name.substr(0, size - *overhead);
    const MutableBytes room{static_cast<uint8_t*>(variable.sqldata), static_cast<size_t>(size)};
    std::ranges::fill(room, host.form == host_form::padded_text ? ' ' : '\0');
    ByteWriter out{room};
    if (host.form == host_form::counted) out.le(static_cast<count_prefix>(kept.size()));
    out.text(kept);
    if (variable.sqlind != nullptr) *variable.sqlind = capped(kept.size() < name.size() ? name.size() : 0);
    return true;
}

}  // namespace

a_describe_request describe_request_for(uint32_t flags, uint16_t option) {
    return {.options = option, .output = (flags & QV_DESCRIBE_OUTPUT) != 0, .input = (flags & QV_DESCRIBE_INPUT) != 0};
}

void sqlda_from_description(const a_sqlca_context& context, const a_bind_list* columns, SQLDA* sqlda,
                            uint16_t name_choice) {
    if (sqlda == nullptr) return;
    const std::span<const a_bind_item> described = columns_of(columns);
    sqlda->sqld = capped(described.size());
    size_t index = 0;
    for (a_sqlvar& variable : sqlda_variables(*sqlda))
        sqlvar_from_column(context, described[index++], variable, name_choice);
}

bool sqlda_fill_names(const a_bind_list* columns, SQLDA& sqlda, uint16_t name_choice) {
    const std::span<const a_bind_item> described = columns_of(columns);
    const std::span<a_sqlvar> variables = sqlda_variables(sqlda);
    sqlda.sqld = capped(described.size());
    for (size_t index = 0; index < std::min(described.size(), variables.size()); ++index) {
        const a_sqlvar& variable = variables[index];
        if (const std::optional<std::string_view> name = chosen_name(described[index], name_choice)) {
            if (!store_name(variable, *name)) return false;
        } else if (variable.sqlind != nullptr) {
            *variable.sqlind = indicator_null;
        }
    }
    return true;
}

void note_output_columns(a_statement_record& statement, const a_describe_request& request) {
    if (!request.output) return;
    const auto is_output = [](const a_bind_item& column) { return !column.attributes.has(column_attribute::input); };
    statement.output_column_count = capped(std::ranges::count_if(columns_of(request.list), is_output));
}

void report_completeness(SQLCA& sqlca, uint32_t flags, const a_describe_request& request) {
    if ((flags & QV_DESCRIBE_REPORT_COMPLETE) != 0 && request.complete) sqlca.sqlerrd[QV_DETAIL_ROW_COUNT] = 1;
}

}  // namespace qv

#include "esql/statement/host_variables.h"

#include <algorithm>
#include <cstring>

#include "esql/host_types.h"
#include "esql/sqlda.h"
#include "esql/statement/statement_call.h"
#include "esql/statement/value_lengths.h"

namespace qv {
namespace {

constexpr uint16_t first_minor_with_nchar = 10;

struct a_variable_binding {
    a_value_type type;
    a_bind_row row;
};

// Finds the value's bytes behind whatever header its form has. False for a type that cannot travel.
bool describe_variable(const a_sqlvar& variable, int32_t& cell, a_variable_binding& binding) {
    const a_host_type& host = host_type_of(variable.sqltype);
    auto* const data = static_cast<uint8_t*>(variable.sqldata);
    cell = variable.sqlind != nullptr ? *variable.sqlind : 0;
    binding = {.type = {.type = host.wire, .subtype = host.subtype},
               .row = {.data = data, .indicator = variable.sqlind != nullptr ? &cell : nullptr}};
    const auto holds_bytes = [&](uint32_t length, size_t header_size) {
        binding.type.length = length;
        binding.row.data += header_size;
        binding.row.length = &cell;
    };

    switch (host.form) {
        case host_form::local_only: return false;
        case host_form::untyped:
        case host_form::fixed_size: break;
        case host_form::terminated_text:
        case host_form::padded_text:
        case host_form::variable: holds_bytes(variable.sqllen, 0); break;
        case host_form::counted:
            if (data != nullptr) holds_bytes(counted_capacity(variable), sizeof(count_prefix));
            break;
        case host_form::long_value:
            if (data != nullptr) holds_bytes(long_header_of(variable).capacity, sizeof(a_long_value_header));
            break;
        case host_form::decimal:
            binding.type.precision = decimal_precision(variable.sqllen);
            binding.type.scale = decimal_scale(variable.sqllen);
            binding.type.length = storage_size(variable);
            break;
    }
    return true;
}

bool bind_item_init_from_sqlvar(a_sqlca_context& context, const a_sqlvar& variable, a_bind_item& item, int32_t& cell) {
    a_variable_binding binding;
    const bool national = host_type_of(variable.sqltype).national();
    if (!describe_variable(variable, cell, binding) || (national && context.protocol_minor() < first_minor_with_nchar))
        return refuse(context, sqlcode::invalid_host_type);
    if (national && variable.sqldata != nullptr && !is_whole_characters(context, binding.type.length))
        return refuse(context, sqlcode::invalid_variable_length);
    item.a_value_type::operator=(binding.type);
    item.first_row = binding.row;
    return true;
}

enum class item_change : uint8_t { none, changed, refused };

// Binds the variable to one row of an item that has been bound before.
item_change bind_item_from_sqlvar(a_sqlca_context& context, const a_sqlvar& variable, a_bind_item& item, int32_t& cell,
                                  uint16_t row) {
    a_variable_binding binding;
    if (!describe_variable(variable, cell, binding)) {
        refuse(context, sqlcode::invalid_host_type);
        return item_change::refused;
    }
    const bool same = binding.type == item && (binding.row.data == nullptr) == (item.first_row.data == nullptr);
    item.row(row) = binding.row;
    if (same) return item_change::none;
    item.a_value_type::operator=(binding.type);
    return item_change::changed;
}

// Every later row of an array must be like the first.
bool bind_later_rows(a_sqlca_context& context, std::span<const a_sqlvar> variables, a_bind_list& list,
                     std::span<int32_t> cells) {
    size_t index = list.count();
    for (uint16_t row = 1; row < list.rows(); ++row) {
        for (a_bind_item& item : list) {
            if (bind_item_from_sqlvar(context, variables[index], item, cells[index], row) != item_change::none)
                return refuse(context, sqlcode::array_rows_differ);
            ++index;
        }
    }
    return true;
}

enum class length_check : bool { off, on };

// Makes a new list of the variables, which are whole rows, each with its cell.
bool bind_from_sqlda(a_sqlca_context& context, std::span<const a_sqlvar> variables, a_bind_list& list,
                     std::span<int32_t> cells, uint16_t rows, length_check check) {
    bind_list_free(list);
    if (variables.empty()) return true;
    if (bind_list_alloc(list, static_cast<uint32_t>(variables.size() / rows), rows) == bind_result::out_of_memory)
        return refuse(context, sqlcode::client_out_of_memory);

    size_t index = 0;
    for (a_bind_item& item : list) {
        if (!bind_item_init_from_sqlvar(context, variables[index], item, cells[index])) return false;
        if (check == length_check::on && !sqlvar_check_length(context, variables[index])) return false;
        ++index;
    }
    return bind_later_rows(context, variables, list, cells);
}

// Binds the variables to a list of as many columns, and stamps the items that change.
bool bind_from_sqlda_rows(a_sqlca_context& context, std::span<const a_sqlvar> variables, a_cursor_record& cursor,
                          std::span<int32_t> cells, uint16_t rows) {
    a_bind_list& list = cursor.bind_list;
    if (bind_list_set_rows(list, rows) == bind_result::out_of_memory)
        return refuse(context, sqlcode::client_out_of_memory);

    size_t index = 0;
    for (a_bind_item& item : list) {
        const item_change change = bind_item_from_sqlvar(context, variables[index], item, cells[index], 0);
        if (change == item_change::refused) return false;
        if (change == item_change::changed) {
            if (bind_list_next_generation(list, item) == bind_result::all_stale)
                bind_list_clear_stamp(cursor.state.bind_stamp);
            if (!sqlvar_check_length(context, variables[index])) return false;
        }
        ++index;
    }
    return bind_later_rows(context, variables, list, cells);
}

bool has_variables(const SQLDA* sqlda, uint32_t count) {
    return count == 0 || (sqlda != nullptr && int64_t{count} <= std::min(sqlda->sqld, sqlda->sqln));
}

a_bound_variable bound_form_of(const a_sqlvar& variable) {
    return {
        .sqltype = variable.sqltype, .sqllen = variable.sqllen, .sqldata = variable.sqldata, .sqlind = variable.sqlind};
}

// A counted or long variable keeps its capacity in its data, where the application can change it between fetches.
bool describes_itself(const a_sqlvar& variable) {
    const host_form form = host_type_of(variable.sqltype).form;
    return variable.sqldata != nullptr && (form == host_form::counted || form == host_form::long_value);
}

// Keeps what the binding of each variable came from, unless a variable describes itself. Without memory nothing is
// kept, and the next fetch binds in full.
void remember_variables(std::span<const a_sqlvar> variables, a_cursor_record& cursor) {
    cursor.bound_variables.clear();
    if (std::ranges::any_of(variables, describes_itself) || !cursor.bound_variables.grow(variables.size())) return;
    std::ranges::transform(variables, cursor.bound_variables.begin(), bound_form_of);
}

// Asked of every variable of every fetch, and so with one branch: nearly all are the same.
bool is_bound_as(const a_sqlvar& variable, const a_bound_variable& kept) {
    return ((variable.sqltype == kept.sqltype) & (variable.sqllen == kept.sqllen) & (variable.sqldata == kept.sqldata) &
            (variable.sqlind == kept.sqlind)) != 0;
}

// When the variables are those that the list was bound to, the binding stands, and only the cells start afresh from
// the indicators as a full binding would start them.
bool reuse_binding(std::span<const a_sqlvar> variables, a_cursor_record& cursor, uint16_t rows) {
    const std::span<const a_bound_variable> kept = cursor.bound_variables;
    if (kept.empty() || kept.size() != variables.size() || cursor.bind_list.empty() || cursor.bind_list.rows() != rows)
        return false;
    int32_t* const cells = cursor.cells.get();
    for (size_t index = 0; index < variables.size(); ++index) {
        const a_sqlvar& variable = variables[index];
        if (!is_bound_as(variable, kept[index])) return false;
        cells[index] = variable.sqlind != nullptr ? *variable.sqlind : 0;
    }
    return true;
}

// An array's later rows bind only when they travel as its first does, and so have its forms. Looked up once a binding,
// and not again while it stands. A variable that describes itself binds at every fetch, in the forms' old place.
void remember_forms(std::span<const a_sqlvar> first_row, a_cursor_record& cursor) {
    if (cursor.column_forms.size() != first_row.size()) {
        cursor.column_forms.clear();
        if (!cursor.column_forms.grow(first_row.size())) return;
    }
    std::ranges::transform(first_row, cursor.column_forms.begin(),
                           [](const a_sqlvar& variable) { return host_type_of(variable.sqltype).form; });
}

bool bind_cursor_afresh(a_sqlca_context& context, std::span<const a_sqlvar> variables, a_cursor_record& cursor,
                        uint16_t rows) {
    if (!variables.empty() && (cursor.bind_list.empty() || cursor.bind_list.rows() != rows)) {
        cursor.cells = try_alloc_array<int32_t>(variables.size());
        if (!cursor.cells) return refuse(context, sqlcode::client_out_of_memory);
    }
    const std::span cells{cursor.cells.get(), variables.size()};
    if (!cursor.bind_list.empty()) return bind_from_sqlda_rows(context, variables, cursor, cells, rows);
    return bind_from_sqlda(context, variables, cursor.bind_list, cells, rows, length_check::on);
}

bool rebind_cursor(a_sqlca_context& context, std::span<const a_sqlvar> variables, a_cursor_record& cursor,
                   uint16_t rows) {
    if (reuse_binding(variables, cursor, rows)) return true;
    cursor.bound_variables.clear();
    if (!bind_cursor_afresh(context, variables, cursor, rows)) return false;
    remember_variables(variables, cursor);
    remember_forms(variables.first(cursor.bind_list.count()), cursor);
    return true;
}

}  // namespace

bool sqlda_check_id(a_sqlca_context& context, const SQLDA* sqlda) {
    constexpr std::string_view id = QV_SQLDA_ID;
    return sqlda == nullptr || std::string_view{sqlda->sqldaid, id.size()} == id ||
           refuse(context, sqlcode::invalid_sqlda);
}

uint32_t variables_in_use(const SQLDA* sqlda) {
    return sqlda != nullptr ? std::max<int16_t>(sqlda->sqld, 0) : 0;
}

bool CallBinding::bind(a_sqlca_context& context, SQLDA* sqlda, uint32_t count, uint16_t rows, direction way) {
    given_ = sqlda != nullptr;
    if (!has_variables(sqlda, count)) return refuse(context, sqlcode::sqlda_too_small);
    if (count > 0) variables_ = sqlda_variables(*sqlda, static_cast<int>(count - (count % rows)));

    if (variables_.size() > few_cells_.size()) {
        many_cells_ = try_alloc_array<int32_t>(variables_.size());
        if (!many_cells_) return refuse(context, sqlcode::client_out_of_memory);
    }
    cells_ = {many_cells_ ? many_cells_.get() : few_cells_.data(), variables_.size()};
    return bind_from_sqlda(context, variables_, list_, cells_, rows,
                           way == direction::output ? length_check::on : length_check::off);
}

bool CallBinding::bind_output(a_sqlca_context& context, SQLDA* sqlda, uint32_t count, uint16_t rows) {
    return bind(context, sqlda, count, rows, direction::output);
}

bool CallBinding::bind_input(a_sqlca_context& context, SQLDA* sqlda, uint32_t count) {
    return bind(context, sqlda, count, 1, direction::input) && bind_list_set_input_lengths(context, variables_, list_);
}

bool CallBinding::bind_all_output(a_sqlca_context& context, SQLDA* sqlda) {
    return sqlda_check_id(context, sqlda) && bind_output(context, sqlda, variables_in_use(sqlda));
}

bool CallBinding::bind_all_input(a_sqlca_context& context, SQLDA* sqlda) {
    return sqlda_check_id(context, sqlda) && bind_input(context, sqlda, variables_in_use(sqlda));
}

bool CallBinding::bind_first_output(a_sqlca_context& context, SQLDA* sqlda) {
    if (!sqlda_check_id(context, sqlda)) return false;
    return variables_in_use(sqlda) > 0 ? bind_output(context, sqlda, 1)
                                       : refuse(context, sqlcode::not_enough_variables);
}

void CallBinding::set_fetched_lengths() const {
    sqlda_set_fetched_lengths(variables_, cells_);
}

std::optional<std::span<a_sqlvar>> bind_cursor_output(a_sqlca_context& context, a_cursor_record& cursor, SQLDA& sqlda,
                                                      uint16_t rows) {
    const uint32_t count = uint32_t{cursor.column_count} * rows;
    if (!has_variables(&sqlda, count)) {
        refuse(context, sqlcode::sqlda_too_small);
        return std::nullopt;
    }
    if (!sqlda_check_id(context, &sqlda)) return std::nullopt;
    if (cursor.bind_list.count() != cursor.column_count) unbind_cursor_output(cursor);

    const std::span<a_sqlvar> variables = sqlda_variables(sqlda, static_cast<int>(count));
    if (rebind_cursor(context, variables, cursor, rows)) return variables;
    // A refused variable must not pass as unchanged, and so unchecked, the next time.
    unbind_cursor_output(cursor);
    return std::nullopt;
}

void unbind_cursor_output(a_cursor_record& cursor) {
    bind_list_free(cursor.bind_list);
    bind_list_clear_stamp(cursor.state.bind_stamp);
    cursor.cells.reset();
    cursor.bound_variables.clear();
    cursor.column_forms.clear();
}

}  // namespace qv

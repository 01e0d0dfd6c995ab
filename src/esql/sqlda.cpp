// Making, filling and freeing descriptor areas.
#include "esql/sqlda.h"

#include <cstddef>
#include <cstring>

#include "esql/context.h"
#include "esql/host_types.h"
#include "utils/memory.h"

namespace qv {
namespace {

constexpr uint32_t max_variable_count = 32767;

int16_t counted_type_for(int16_t long_type) {
    switch (long_type) {
        case QV_TYPE_LONG_BINARY: return QV_TYPE_COUNTED_BINARY;
        case QV_TYPE_LONG_NTEXT: return QV_TYPE_COUNTED_NTEXT;
        default: return QV_TYPE_COUNTED_TEXT;
    }
}

// Zeroed, so that it reads as an empty value, and never too small for a prefix.
bool allocate_data(a_sqlvar& variable, int32_t size) {
    variable.sqldata = mem_calloc(std::max<int32_t>(size, sizeof(count_prefix)));
    return variable.sqldata != nullptr;
}

bool fill_variable(a_sqlvar& variable) {
    const a_host_type& type = host_type_of(variable.sqltype);
    const int32_t size = storage_size(variable);
    if (type.form == host_form::long_value) sqlvar_set_type(variable, counted_type_for(type.code));
    if (!allocate_data(variable, size)) return false;

    if (type.form == host_form::terminated_text) {
        // An NCHAR length has to stay a multiple of the widest character.
        const int32_t longest = type.national() ? max_variable_length - 1 : max_variable_length;
        variable.sqllen = static_cast<int16_t>(std::min(size, longest));
    } else if (type.form == host_form::counted || type.code == QV_TYPE_RAW) {
        std::memcpy(variable.sqldata, &variable.sqllen, sizeof(count_prefix));
        variable.sqllen = static_cast<int16_t>(size);
    }
    return true;
}

bool fill_variable_as_text(a_sqlvar& variable, uint32_t max_length) {
    variable.sqllen = static_cast<int16_t>(std::clamp<int64_t>(display_length(variable), 0, max_length));
    variable.sqltype = static_cast<int16_t>((variable.sqltype & QV_TYPE_NULLABLE) | QV_TYPE_TEXT);
    return allocate_data(variable, variable.sqllen);
}

void free_data(std::span<a_sqlvar> variables) {
    for (a_sqlvar& variable : variables) mem_free(std::exchange(variable.sqldata, nullptr));
}

// All variables get their data, or none.
template <class Fill>
SQLDA* fill_all(SQLDA* sqlda, Fill fill) {
    if (sqlda == nullptr) return nullptr;
    const std::span variables = sqlda_variables(*sqlda);
    for (size_t filled = 0; filled < variables.size(); ++filled) {
        if (fill(variables[filled])) continue;
        free_data(variables.first(filled));
        return nullptr;
    }
    return sqlda;
}

uint32_t size_of_variable(SQLDA* sqlda, int32_t index, int32_t (*size)(const a_sqlvar&)) {
    if (sqlda == nullptr || index < 0 || index >= sqlda->sqln) return 0;
    return size(sqlda_variables(*sqlda, sqlda->sqln)[index]);
}

}  // namespace

void sqlda_adjust_after_fetch(const a_sqlca_context& context, SQLDA* sqlda) {
    const sqlcode code = sqlca_code(context.sqlca);
    const bool without_terminator =
        code == sqlcode::truncated && context.options.has(interface_option::indicator_without_terminator);
    if (sqlda == nullptr || (!without_terminator && code != sqlcode::conversion_failed)) return;

    for (const a_sqlvar& variable : sqlda_variables(*sqlda)) {
        if (variable.sqlind == nullptr) continue;
        if (code == sqlcode::conversion_failed) {
            *variable.sqlind = 0;
        } else if (*variable.sqlind > 0 && host_type_of(variable.sqltype).form == host_form::terminated_text) {
            --*variable.sqlind;
        }
    }
}

}  // namespace qv

using namespace qv;

SQLDA* alloc_sqlda_noind(uint32_t count) {
    if (count > max_variable_count) return nullptr;
    const size_t size = offsetof(SQLDA, sqlvar) + count * sizeof(a_sqlvar);
    auto* sqlda = static_cast<SQLDA*>(mem_calloc(size));
    if (sqlda == nullptr) return nullptr;
    std::memcpy(sqlda->sqldaid, QV_SQLDA_ID, sizeof sqlda->sqldaid);
    sqlda->sqldabc = static_cast<int32_t>(size);
    sqlda->sqln = static_cast<int16_t>(count);
    return sqlda;
}

SQLDA* alloc_sqlda(uint32_t count) {
    MemPtr<SQLDA> sqlda{alloc_sqlda_noind(count)};
    if (!sqlda || count == 0) return sqlda.release();
    int16_t* indicator = try_alloc_array<int16_t>(count).release();
    if (indicator == nullptr) return nullptr;
    for (a_sqlvar& variable : sqlda_variables(*sqlda, sqlda->sqln)) variable.sqlind = indicator++;
    return sqlda.release();
}

void free_sqlda_noind(SQLDA* sqlda) {
    mem_free(sqlda);
}

void free_sqlda(SQLDA* sqlda) {
    if (sqlda != nullptr && sqlda->sqln > 0) mem_free(sqlda->sqlvar[0].sqlind);
    free_sqlda_noind(sqlda);
}

void free_filled_sqlda(SQLDA* sqlda) {
    if (sqlda != nullptr) free_data(sqlda_variables(*sqlda, sqlda->sqln));
    free_sqlda(sqlda);
}

SQLDA* fill_sqlda(SQLDA* sqlda) {
    return fill_all(sqlda, fill_variable);
}

SQLDA* fill_s_sqlda(SQLDA* sqlda, uint32_t max_length) {
    return fill_all(sqlda, [max_length](a_sqlvar& variable) { return fill_variable_as_text(variable, max_length); });
}

uint32_t sqlda_storage(SQLDA* sqlda, int32_t index) {
    return size_of_variable(sqlda, index, storage_size);
}

uint32_t sqlda_string_length(SQLDA* sqlda, int32_t index) {
    return size_of_variable(sqlda, index, display_length);
}

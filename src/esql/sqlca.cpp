#include "esql/sqlca.h"

#include <algorithm>
#include <cstring>

#include "request/error_table.h"
#include "utils/flags.h"

namespace qv {

void sqlca_set_error(SQLCA& sqlca, sqlcode code, const a_sqlstate& state) {
    if (code != sqlcode::ok && sqlca_code(sqlca) != sqlcode::ok) return;
    sqlca.sqlcode = to_underlying(code);
    std::copy_n(state.begin(), sqlstate_length, sqlca.sqlstate);
    sqlca.sqlstate[sqlstate_length] = '\0';
}

void sqlca_set_error(SQLCA& sqlca, sqlcode code) {
    sqlca_set_error(sqlca, code, sqlstate_of(code));
}

void sqlca_reset_code(SQLCA& sqlca) {
    sqlca_set_error(sqlca, sqlcode::ok, sqlstate_ok);
}

void sqlca_clear(SQLCA& sqlca) {
    sqlca_reset_code(sqlca);
    sqlca.sqlerrml = 0;
    sqlca.sqlerrmc[0] = sqlca.sqlerrmc[1] = '\0';
    std::ranges::fill(sqlca.sqlerrd, 0);
    std::ranges::fill(sqlca.sqlwarn, ' ');
}

void sqlca_prepare(SQLCA& sqlca) {
    if (std::memcmp(sqlca.sqlcaid, QV_SQLCA_ID, sizeof sqlca.sqlcaid) == 0) return sqlca_reset_code(sqlca);
    sqlca = {};
    std::memcpy(sqlca.sqlcaid, QV_SQLCA_ID, sizeof sqlca.sqlcaid);
    sqlca.sqlcabc = sizeof sqlca;
}

void sqlca_set_arguments(SQLCA& sqlca, std::string_view arguments) {
    sqlca.sqlerrml = static_cast<int16_t>(arguments.copy(sqlca.sqlerrmc, sizeof sqlca.sqlerrmc));
}

std::string_view sqlca_arguments(const SQLCA& sqlca) {
    return {sqlca.sqlerrmc, static_cast<size_t>(std::clamp<int>(sqlca.sqlerrml, 0, sizeof sqlca.sqlerrmc))};
}

}  // namespace qv

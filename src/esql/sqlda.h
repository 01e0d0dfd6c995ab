// Access to the caller's descriptor areas.
#pragma once

#include <algorithm>
#include <span>

#include "qvlib.h"

namespace qv {

struct a_sqlca_context;

// The first `count` variables; none for a negative count.
[[nodiscard]] inline std::span<a_sqlvar> sqlda_variables(SQLDA& sqlda, int count) {
    return {&sqlda.sqlvar[0], static_cast<size_t>(std::max(count, 0))};
}

// Those that are both allocated and in use.
[[nodiscard]] inline std::span<a_sqlvar> sqlda_variables(SQLDA& sqlda) {
    return sqlda_variables(sqlda, std::min(sqlda.sqln, sqlda.sqld));
}

// The nullable bit and the bits above the type stay.
inline void sqlvar_set_type(a_sqlvar& variable, int16_t type) {
    variable.sqltype = static_cast<int16_t>((variable.sqltype & ~QV_TYPE_MASK) | type);
}

// The last step of every call that fills an output SQLDA, which may be null: corrects its indicators for the SQLCODE.
void sqlda_adjust_after_fetch(const a_sqlca_context& context, SQLDA* sqlda);

}  // namespace qv

#pragma once

#include <algorithm>

namespace qv {

// The first row of a constant table that satisfies `matches`, or null.
template <class Table, class Predicate>
[[nodiscard]] constexpr const typename Table::value_type* find_row(const Table& table, Predicate matches) {
    const auto row = std::find_if(table.begin(), table.end(), matches);
    return row != table.end() ? &*row : nullptr;
}

}  // namespace qv

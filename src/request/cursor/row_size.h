// What a cursor's rows will cost in the prefetch budget, and which columns are small enough to be fetched unasked.
#pragma once

#include <cstdint>

#include "request/cursor/column_slots.h"

namespace qv {

// Sets the cursor's row-size estimate and its out-of-line bytes per row from the slots.
void i_cs_EstimateRowSize(a_cursor_state& cursor);

// Whether a column (from 1) that is read in this type and length should travel with every row. The slot, which may be
// null, remembers an answer that had to be taken from the description.
[[nodiscard]] bool i_cs_ColumnCacheable(const a_cursor_state& cursor, uint16_t column, wire_type type, uint32_t length,
                                        a_column_slot* slot);

}  // namespace qv

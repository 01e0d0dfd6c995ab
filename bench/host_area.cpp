/*
 * Lays out a descriptor, its data buffer and its indicators in one pass of the constructor, row by
 * row, so that variable number row * columns + column finds its place through the offsets.
 */
#include "host_area.h"

#include <cstring>

namespace qv::bench {

HostArea::HostArea(const std::vector<Column>& columns, uint32_t rows) {
    const size_t count = columns.size() * rows;
    size_t size = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        for (const Column& column : columns) {
            offsets_.push_back(size);
            // Rounds each size up to a multiple of 8, so that every variable starts on an 8-byte
            // step: 4 bytes take 8, and 12 take 16.
            size += (column.size + 7) & ~7;
        }
    }
    // Both vectors get their final size before the loop below takes pointers into them; growing
    // them later would leave sqldata and sqlind dangling.
    storage_.resize(size);
    indicators_.resize(count);

    const size_t bytes = offsetof(SQLDA, sqlvar) + count * sizeof(a_sqlvar);
    // Rounded up to whole 64-bit words, which also aligns the SQLDA for its pointers.
    area_.resize((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    SQLDA* sqlda = *this;
    std::memcpy(sqlda->sqldaid, QV_SQLDA_ID, sizeof sqlda->sqldaid);
    sqlda->sqldabc = static_cast<int32_t>(bytes);
    sqlda->sqln = sqlda->sqld = static_cast<int16_t>(count);
    auto* sqlvar = reinterpret_cast<a_sqlvar*>(reinterpret_cast<char*>(area_.data()) + offsetof(SQLDA, sqlvar));
    for (size_t index = 0; index < count; ++index) {
        // The columns repeat for each row: with 3 columns, index 4 is column 1 of row 1.
        const Column& column = columns[index % columns.size()];
        sqlvar[index] = {.sqltype = static_cast<int16_t>(column.type | QV_TYPE_NULLABLE),
                         .sqllen = column.length,
                         .sqldata = storage_.data() + offsets_[index],
                         .sqlind = &indicators_[index]};
    }
}

}  // namespace qv::bench

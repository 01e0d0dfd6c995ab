// An SQLDA over rows of host variables, laid out here and not by the library under test.
#pragma once

#include <cstdint>
#include <vector>

#include "qvlib.h"

namespace qv::bench {

// `rows` rows of the columns, each variable with an indicator.
class HostArea {
public:
    struct Column {
        int16_t type;
        int32_t size;    // the bytes of its storage
        int16_t length;  // sqllen
    };

    HostArea(const std::vector<Column>& columns, uint32_t rows);

    operator SQLDA*() { return reinterpret_cast<SQLDA*>(area_.data()); }

    [[nodiscard]] uint8_t* data(uint32_t variable) { return storage_.data() + offsets_[variable]; }
    [[nodiscard]] int16_t indicator(uint32_t variable) const { return indicators_[variable]; }

private:
    std::vector<uint64_t> area_;
    std::vector<uint8_t> storage_;
    std::vector<size_t> offsets_;
    std::vector<int16_t> indicators_;
};

}  // namespace qv::bench

// SQLDAs for the end-to-end tests, laid out here and not by the library under test.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "qvlib.h"
#include "support/wire/items.h"

namespace qv::test {

// The storage of one variable, filled with '?' and followed by a guard that must survive it.
class HostVariable {
public:
    HostVariable(int16_t type, int32_t length);
    HostVariable(const HostVariable&) = delete;
    HostVariable& operator=(const HostVariable&) = delete;
    ~HostVariable();

    // The value without its prefix, header or terminator.
    [[nodiscard]] std::string bytes() const;
    HostVariable& set_bytes(std::string_view value);

    template <class Number>
    [[nodiscard]] Number number() const {
        return unpacked<Number>(storage_);
    }
    template <class Number>
    HostVariable& set_number(Number value) {
        return set_bytes(packed(value));
    }

    // All of the variable's storage.
    [[nodiscard]] std::string raw() const { return storage_.substr(0, size_); }

    // Of a long type: the length that the value had before it was cut.
    [[nodiscard]] uint32_t full_length() const;

    [[nodiscard]] a_sqlvar sqlvar();

    int16_t indicator = 0;
    bool has_indicator = true;

private:
    int16_t type_;
    int32_t length_;
    size_t size_;
    std::string storage_;
};

// Converts to the SQLDA that the exports take: `dbpp_fetch(client, "c", 0, 1, row, 0, 0)`.
class HostVariables {
public:
    // `length` is sqllen, or the capacity of a long type; fixed-size types need none.
    HostVariable& add(int16_t type, int32_t length = 0) { return variables_.emplace_back(type, length); }

    HostVariable& operator[](size_t index) { return variables_.at(index); }
    [[nodiscard]] size_t size() const { return variables_.size(); }

    // Built anew from the variables at each conversion.
    operator SQLDA*();

private:
    std::deque<HostVariable> variables_;
    std::vector<uint64_t> area_;
};

}  // namespace qv::test

/*
 * Builds the memory that an SQLDA describes and reads back what the library left there. A type's
 * layout decides how a value is framed: set_bytes() adds the prefix, header or terminator and
 * bytes() strips it. HostVariables gathers the descriptors from its variables into one block,
 * whose entries point into the variables' own storage. The variables must therefore outlive any
 * use of the SQLDA.
 */
#include "support/host_variables.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// How a value lies in its storage: bare, ended by a zero byte, after a 16-bit count, or after a
// 12-byte header. That header holds the capacity at 0, the stored length at 4 and the full length
// at 8.
enum class layout { plain, terminated, counted, long_value };

constexpr size_t count_size = sizeof(uint16_t);
constexpr size_t stored_length_offset = 4;
constexpr size_t full_length_offset = 8;
constexpr size_t long_header_size = 12;
constexpr std::string_view guard = "<guard of the host variable>";

layout layout_of(int16_t type) {
    switch (type) {
        case QV_TYPE_DATE_TEXT:
        case QV_TYPE_TIME_TEXT:
        case QV_TYPE_TIMESTAMP_TEXT:
        case QV_TYPE_TEXT:
        case QV_TYPE_VARIABLE:
        case QV_TYPE_NTEXT: return layout::terminated;
        case QV_TYPE_COUNTED_TEXT:
        case QV_TYPE_COUNTED_BINARY:
        case QV_TYPE_COUNTED_NTEXT: return layout::counted;
        case QV_TYPE_LONG_TEXT:
        case QV_TYPE_LONG_BINARY:
        case QV_TYPE_LONG_NTEXT: return layout::long_value;
        default: return layout::plain;
    }
}

size_t storage_size(int16_t type, int32_t length) {
    switch (type) {
        case QV_TYPE_INT8:
        case QV_TYPE_BIT: return 1;
        case QV_TYPE_INT16:
        case QV_TYPE_UINT16: return 2;
        case QV_TYPE_INT32:
        case QV_TYPE_UINT32:
        case QV_TYPE_FLOAT: return 4;
        case QV_TYPE_INT64:
        case QV_TYPE_UINT64:
        case QV_TYPE_DOUBLE: return 8;
        case QV_TYPE_TIMESTAMP_RECORD: return 16;
        // Only the low byte of the length counts here: 0x0205 takes 5 / 2 + 1 = 3 bytes.
        case QV_TYPE_DECIMAL: return static_cast<uint8_t>(length) / 2 + 1;
        // A prefix or terminator comes out of `length`, so a counted type of length 10 holds 8
        // bytes of value. The long header comes on top: capacity 10 takes 22 bytes. A negative
        // length counts as 0.
        default: return std::max(length, 0) + (layout_of(type) == layout::long_value ? long_header_size : 0);
    }
}

}  // namespace

HostVariable::HostVariable(int16_t type, int32_t length)
    : type_{type}, length_{length}, size_{storage_size(type, length)}, storage_(size_, '?') {
    storage_ += guard;
    // A long type needs its header from the start, since the capacity is stated there.
    if (layout_of(type) == layout::long_value) set_bytes("");
}

HostVariable::~HostVariable() {
    // An overrun shows only when the variable is destroyed, not at the call that caused it.
    EXPECT_EQ(std::string_view{storage_}.substr(size_), guard);
}

std::string HostVariable::bytes() const {
    const std::string all = raw();
    switch (layout_of(type_)) {
        // Stops at the first zero byte. Without one, the whole storage comes back, fill included.
        case layout::terminated: return all.c_str();
        case layout::counted: return all.substr(count_size, unpacked<uint16_t>(all));
        case layout::long_value: return all.substr(long_header_size, unpacked<uint32_t>(all, stored_length_offset));
        default: return all;
    }
}

HostVariable& HostVariable::set_bytes(std::string_view value) {
    std::string stored{value};
    const auto size = static_cast<uint32_t>(value.size());
    switch (layout_of(type_)) {
        case layout::terminated: stored += '\0'; break;
        case layout::counted: stored.insert(0, packed(static_cast<uint16_t>(size))); break;
        case layout::long_value: stored.insert(0, packed(length_, size, size)); break;
        default: break;
    }
    // The test goes on after this failure, so the copy below is limited to size_ and cannot damage
    // the guard. A shorter value leaves the rest as it was: "ab" as terminated text in 5 fresh
    // bytes gives a, b, zero, ?, ?.
    EXPECT_LE(stored.size(), size_) << "the value does not fit its variable";
    stored.copy(storage_.data(), size_);
    return *this;
}

uint32_t HostVariable::full_length() const {
    return unpacked<uint32_t>(storage_, full_length_offset);
}

a_sqlvar HostVariable::sqlvar() {
    // A fixed-size type added without a length reports its storage size, such as 4 for
    // QV_TYPE_INT32.
    const size_t length = length_ != 0 ? length_ : size_;
    return {.sqltype = static_cast<int16_t>(type_ | (has_indicator ? QV_TYPE_NULLABLE : 0)),
            .sqllen = static_cast<int16_t>(layout_of(type_) == layout::long_value ? INT16_MAX : length),
            .sqldata = storage_.data(),
            .sqlind = has_indicator ? &indicator : nullptr};
}

HostVariables::operator SQLDA*() {
    const size_t bytes = sizeof(SQLDA) + variables_.size() * sizeof(a_sqlvar);
    // Elements of 64 bits align the block for the pointers in it. The next conversion overwrites
    // the block, and may move it if variables were added.
    area_.resize(bytes / sizeof(uint64_t));
    auto* sqlda = reinterpret_cast<SQLDA*>(area_.data());
    std::memcpy(sqlda->sqldaid, QV_SQLDA_ID, sizeof sqlda->sqldaid);
    sqlda->sqldabc = static_cast<int32_t>(bytes);
    sqlda->sqln = sqlda->sqld = static_cast<int16_t>(variables_.size());
    auto* sqlvar = reinterpret_cast<a_sqlvar*>(reinterpret_cast<char*>(area_.data()) + offsetof(SQLDA, sqlvar));
    // These pointers stay good while variables are added, because a deque does not move its
    // elements when it grows at the end.
    for (HostVariable& variable : variables_) *sqlvar++ = variable.sqlvar();
    return sqlda;
}

}  // namespace qv::test

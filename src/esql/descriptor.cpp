// The descriptor functions. They report through the SQLCA but need no context, so they work without db_init.
#include <algorithm>
#include <cstring>
#include <span>

#include "esql/host_types.h"
#include "esql/sqlca.h"
#include "esql/sqlda.h"
#include "qvlib.h"

namespace qv {
namespace {

// A counted value starts with its 16-bit length, so two bytes of any room go to the prefix before
// the first data byte.
constexpr size_t prefix_size = sizeof(count_prefix);

enum class copy_outcome : bool { complete, truncated };

// A caller may pass no SQLCA. The outcome is then dropped, and only a null, a zero or an unchanged
// buffer shows that a call failed.
void report(SQLCA* sqlca, sqlcode code) {
    if (sqlca != nullptr) sqlca_set_error(*sqlca, code);
}

// False when the caller's directive for the pending code is to do nothing.
bool apply_directives(SQLCA* sqlca, uint32_t on_warning, uint32_t on_error) {
    // Without an SQLCA, or with nothing pending, the directive stays at clear, so the call goes
    // ahead.
    uint32_t directive = QV_PENDING_CLEAR;
    if (sqlca != nullptr && sqlca_code(*sqlca) != sqlcode::ok)
        directive = sqlca_succeeded(*sqlca) ? on_warning : on_error;
    // Only the clear directive wipes the pending code. With another one that lets the call
    // proceed, the old code stays until a later step reports its own.
    if (directive == QV_PENDING_CLEAR) report(sqlca, sqlcode::ok);
    return directive != QV_PENDING_RETURN;
}

// Null, with the reason recorded, when there is no such variable in use.
a_sqlvar* find_variable(SQLCA* sqlca, SQLDA* descriptor, uint16_t index) {
    // The descriptor must be tested first, since the list of variables is read out of it.
    if (descriptor == nullptr) {
        report(sqlca, sqlcode::invalid_descriptor);
        return nullptr;
    }
    const std::span variables = sqlda_variables(*descriptor);
    // Callers count variables from 1, so index 0 is refused before the subtraction: index 1 leads
    // to element 0, and index 3 of 3 to element 2.
    if (index >= 1 && index <= variables.size()) return &variables[index - 1];
    report(sqlca, sqlcode::invalid_descriptor_index);
    return nullptr;
}

// Null has two causes, a directive to return or a failed lookup. In both the SQLCA already holds
// the code to be seen, so callers just leave.
a_sqlvar* select_variable(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint32_t on_warning, uint32_t on_error) {
    return apply_directives(sqlca, on_warning, on_error) ? find_variable(sqlca, descriptor, index) : nullptr;
}

// Records whether the variable's value can be copied to or from the buffer as that type.
bool check_assignment(SQLCA* sqlca, const a_sqlvar& variable, uint16_t type, const void* buffer) {
    // The date, time and timestamp texts lie in memory as terminated text, so a caller may also
    // name them by the plain text type. Other types must match exactly, apart from bits outside
    // the mask such as the nullable flag.
    const bool is_date_text = host_type_of(variable.sqltype).subtype != date_time_subtype::none;
    const bool type_fits = (variable.sqltype & QV_TYPE_MASK) == type || (is_date_text && type == QV_TYPE_TEXT);
    const bool possible = type_fits && variable.sqldata != nullptr && buffer != nullptr;
    // Success is recorded too, which replaces a pending code that the directives had let stand.
    report(sqlca, possible ? sqlcode::ok : sqlcode::descriptor_assignment);
    return possible;
}

// The copy through memcpy makes no demand on the alignment of the data. At least two bytes must be
// readable there.
size_t read_prefix(const void* data) {
    count_prefix count = 0;
    std::memcpy(&count, data, prefix_size);
    return count;
}

// Makes the prefix count all of the room behind it, less `reserved` bytes at the end.
void fit_prefix(std::span<char> room, size_t reserved) {
    // A room of less than two bytes cannot hold a prefix and is left as it is.
    if (room.size() < prefix_size) return;
    // With 10 bytes of room and 1 reserved the count is 10 - 3 = 7. The min keeps the unsigned
    // subtraction from wrapping: 2 bytes of room with 1 reserved give 0.
    const auto count = static_cast<count_prefix>(room.size() - std::min(room.size(), prefix_size + reserved));
    std::memcpy(room.data(), &count, prefix_size);
}

// A negative sqllen of a type that is not counted becomes no room at all, instead of a huge
// size_t.
size_t room_of(const a_sqlvar& variable) {
    return std::max(declared_length(variable), 0);
}

// Copies what fits and tells whether something was left out. With memmove the application's buffer
// may overlap the variable's own data.
copy_outcome copy_fitting(std::span<char> room, const void* value, size_t size) {
    std::memmove(room.data(), value, std::min(size, room.size()));
    return size > room.size() ? copy_outcome::truncated : copy_outcome::complete;
}

// A value of 3 bytes in a room of 5 is followed by two blanks. A value that fills or exceeds the
// room gets none.
copy_outcome copy_padded(std::span<char> room, const void* value, size_t size) {
    if (size < room.size()) std::ranges::fill(room.subspan(size), ' ');
    return copy_fitting(room, value, size);
}

// Blanks follow the terminator.
copy_outcome copy_terminated(std::span<char> room, const void* text) {
    // The terminator counts as part of the value: "abc" needs 4 bytes, so a room of 6 receives it,
    // the zero and two blanks, while a room of 3 is a truncation.
    const copy_outcome outcome = copy_padded(room, text, std::strlen(static_cast<const char*>(text)) + 1);
    // The cut copy has lost its terminator, so the last byte that was copied gives way to one:
    // "abc" in 3 bytes becomes "ab". An empty room has no last byte to write.
    if (outcome == copy_outcome::truncated && !room.empty()) room.back() = '\0';
    return outcome;
}

// The prefix travels with the bytes, so a count of 5 means a copy of 7.
copy_outcome get_counted(std::span<char> buffer, const void* data, bool is_text) {
    const size_t size = prefix_size + read_prefix(data);
    const copy_outcome outcome = copy_fitting(buffer, data, size);
    // The copied prefix still states the full length. For a count of 5 in a buffer of 6 it is
    // lowered to 4, the bytes that really follow it.
    if (outcome == copy_outcome::truncated) fit_prefix(buffer, 0);
    // The terminator is a courtesy when a byte is left over. Its absence is not a truncation, as
    // the prefix gives the length.
    if (is_text && size < buffer.size()) buffer[size] = '\0';
    return outcome;
}

// The last of the `size` bytes of a text is taken to be room for its terminator.
copy_outcome set_counted(std::span<char> data, const void* buffer, size_t size, bool is_text) {
    const copy_outcome outcome = copy_fitting(data, buffer, size);
    const size_t copied = std::min(size, data.size());
    // A text that exactly fills the variable keeps its last byte. In other cases the last copied
    // byte becomes the terminator: byte 7 for 8 bytes copied into a room of 20.
    if (is_text && size != data.size() && copied > 0) data[copied - 1] = '\0';
    // For 20 bytes of text set into 10, the prefix becomes 7: two bytes of prefix, seven of text
    // and one terminator. Without truncation the caller's own prefix stands.
    if (outcome == copy_outcome::truncated) fit_prefix(data, is_text ? 1 : 0);
    return outcome;
}

// Terminated text is measured by its zero byte, a counted value by its prefix and padded text by
// its declared length. The caller must have ruled out a null sqldata.
copy_outcome get_data(const a_sqlvar& variable, std::span<char> buffer) {
    const a_host_type& type = host_type_of(variable.sqltype);
    switch (type.form) {
        case host_form::terminated_text: return copy_terminated(buffer, variable.sqldata);
        case host_form::counted: return get_counted(buffer, variable.sqldata, type.code != QV_TYPE_COUNTED_BINARY);
        case host_form::padded_text: return copy_padded(buffer, variable.sqldata, room_of(variable));
        default: return copy_fitting(buffer, variable.sqldata, buffer.size());
    }
}

// The variable is const, but the data it points to is written. For terminated text the size is not
// consulted, so the buffer must contain a zero byte.
copy_outcome set_data(const a_sqlvar& variable, const void* buffer, size_t size) {
    const a_host_type& type = host_type_of(variable.sqltype);
    const std::span data{static_cast<char*>(variable.sqldata), room_of(variable)};
    switch (type.form) {
        case host_form::terminated_text: return copy_terminated(data, buffer);
        case host_form::counted: return set_counted(data, buffer, size, type.code != QV_TYPE_COUNTED_BINARY);
        case host_form::padded_text: return copy_padded(data, buffer, size);
        default: return copy_fitting({data.data(), size}, buffer, size);
    }
}

// Terminated text includes its zero byte, so "abc" gives 4, while a counted value gives its prefix
// without the prefix's own two bytes. These two forms must look at the data, hence the answer 0
// when there is none.
int32_t data_length(const a_sqlvar& variable) {
    const host_form form = host_type_of(variable.sqltype).form;
    if (form != host_form::terminated_text && form != host_form::counted) return variable.sqllen;
    if (variable.sqldata == nullptr) return 0;
    return static_cast<int32_t>(form == host_form::counted
                                    ? read_prefix(variable.sqldata)
                                    : std::strlen(static_cast<const char*>(variable.sqldata)) + 1);
}

int32_t get_field(const a_sqlvar& variable, uint32_t field) {
    switch (field) {
        case QV_FIELD_TYPE: return variable.sqltype & QV_TYPE_MASK;
        case QV_FIELD_LENGTH: return declared_length(variable);
        case QV_FIELD_DATA_LENGTH: return data_length(variable);
        case QV_FIELD_PRECISION: return decimal_precision(variable.sqllen);
        case QV_FIELD_SCALE: return decimal_scale(variable.sqllen);
        // This is the flag bit itself, to be tested against zero and not compared with 1.
        case QV_FIELD_NULLABLE: return variable.sqltype & QV_TYPE_NULLABLE;
        // A variable without an indicator reads like one whose indicator is 0.
        case QV_FIELD_INDICATOR: return variable.sqlind != nullptr ? *variable.sqlind : 0;
        default: return 0;
    }
}

// The data length and the nullable flag cannot be set: they fall to the default and change
// nothing, without an error.
void set_field(a_sqlvar& variable, uint32_t field, int16_t value) {
    const int16_t precision = decimal_precision(variable.sqllen);
    switch (field) {
        case QV_FIELD_TYPE: sqlvar_set_type(variable, value); break;
        case QV_FIELD_LENGTH: variable.sqllen = value; break;
        // Subtracting the precision leaves the scale byte alone: precision 10 and scale 2 are 522,
        // less 10 is 512, and a new precision of 12 gives 524. The value must fit in the low byte,
        // or it runs into the scale.
        case QV_FIELD_PRECISION: variable.sqllen = static_cast<int16_t>((variable.sqllen - precision) | value); break;
        // The old precision is packed again with the new scale: 10 with scale 3 gives 3 * 256 + 10
        // = 778.
        case QV_FIELD_SCALE: variable.sqllen = decimal_sqllen(precision, value); break;
        case QV_FIELD_INDICATOR:
            if (variable.sqlind != nullptr) *variable.sqlind = value;
            break;
        default: break;
    }
}

}  // namespace
}  // namespace qv

using namespace qv;

SQLDA* alloc_descriptor(SQLCA* sqlca, uint16_t count) {
    if (count == 0) {
        report(sqlca, sqlcode::invalid_descriptor_index);
        return nullptr;
    }
    SQLDA* descriptor = alloc_sqlda(count);
    report(sqlca, descriptor != nullptr ? sqlcode::ok : sqlcode::client_out_of_memory);
    return descriptor;
}

// The result is 0 even for a null descriptor; only the SQLCA tells the difference.
int dealloc_descriptor(SQLCA* sqlca, SQLDA* descriptor) {
    report(sqlca, descriptor != nullptr ? sqlcode::ok : sqlcode::invalid_descriptor);
    free_filled_sqlda(descriptor);
    return 0;
}

int get_descriptor_count(SQLCA* sqlca, SQLDA* descriptor) {
    report(sqlca, descriptor != nullptr ? sqlcode::ok : sqlcode::invalid_descriptor);
    return descriptor != nullptr ? descriptor->sqld : 0;
}

// Success is not recorded, so an earlier code stays in the SQLCA. Raising the count within sqln
// brings more variables into use without touching their contents.
void set_descriptor_count(SQLCA* sqlca, SQLDA* descriptor, uint32_t count) {
    if (descriptor == nullptr) return report(sqlca, sqlcode::invalid_descriptor);
    if (static_cast<int32_t>(count) > descriptor->sqln) return report(sqlca, sqlcode::invalid_descriptor_index);
    descriptor->sqld = static_cast<int16_t>(count);
}

// A result of 0 may be the field's value or a failure, which only the SQLCA can tell apart.
int32_t get_descriptor_field(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint32_t field, uint32_t on_warning,
                             uint32_t on_error) {
    const a_sqlvar* variable = select_variable(sqlca, descriptor, index, on_warning, on_error);
    return variable != nullptr ? get_field(*variable, field) : 0;
}

int set_descriptor_field(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint32_t field, int16_t value,
                         uint32_t on_warning, uint32_t on_error) {
    if (a_sqlvar* variable = select_variable(sqlca, descriptor, index, on_warning, on_error)) {
        set_field(*variable, field, value);
    }
    return 0;
}

void get_descriptor_data(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint16_t type, void* buffer, uint16_t size,
                         uint32_t on_warning, uint32_t on_error) {
    const a_sqlvar* variable = select_variable(sqlca, descriptor, index, on_warning, on_error);
    // The check has to come before the copy: it rules out null pointers and records success, which
    // a truncation then replaces.
    if (variable == nullptr || !check_assignment(sqlca, *variable, type, buffer)) return;
    if (get_data(*variable, {static_cast<char*>(buffer), size}) == copy_outcome::truncated) {
        report(sqlca, sqlcode::truncated);
    }
}

void set_descriptor_data(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint16_t type, const void* buffer,
                         uint16_t size, uint32_t on_warning, uint32_t on_error) {
    const a_sqlvar* variable = select_variable(sqlca, descriptor, index, on_warning, on_error);
    if (variable == nullptr || !check_assignment(sqlca, *variable, type, buffer)) return;
    if (set_data(*variable, buffer, size) == copy_outcome::truncated) report(sqlca, sqlcode::truncated);
}

// Takes no directives, so a pending code neither stops it nor is cleared. A negative indicator
// marks a null value; when there is none, the SQLCA stays as it was.
void check_descriptor_null_value(SQLCA* sqlca, SQLDA* descriptor, uint16_t index) {
    const a_sqlvar* variable = find_variable(sqlca, descriptor, index);
    if (variable != nullptr && variable->sqlind != nullptr && *variable->sqlind < 0)
        report(sqlca, sqlcode::no_indicator);
}

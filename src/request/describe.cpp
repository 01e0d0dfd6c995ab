/*
 * Asks for descriptions of output and input values and turns the replies into bind items. In a
 * reply each column is a descriptor item, then perhaps a label, then a name; an end item closes
 * the columns and the reply's tail follows. One call of i_cs_ReadDescribe reads one part and
 * appends to the request's list, which must be set beforehand. A malformed column gives a protocol
 * error and leaves the rest of the reply unread.
 */
#include "request/describe.h"

#include <optional>
#include <utility>

#include "request/reply.h"

namespace qv {
namespace {

// The length that the name item of a column without a name may claim.
constexpr uint8_t no_name_length = 254;

// False for an item that is no descriptor, or too short for its type.
bool i_cs_DescriptorToType(a_bind_item& column, const a_item& descriptor) {
    const std::optional<a_value_type> type = described_type(descriptor.tag);
    if (!type || !descriptor.is_inline()) return false;
    column.type = type->type;
    column.subtype = type->subtype;

    // The type's class decides which fields are there, and they must be read in this order: a
    // length class has four bytes of length and two of attributes, a numeric class two of
    // attributes, then precision and scale.
    ByteReader in{descriptor.data};
    const type_class kind = i_cs_TypeClass(column.type);
    if (kind == type_class::length) column.length = in.le_u32();
    if (kind != type_class::none) column.attributes = Flags<column_attribute>::from_bits(in.le_u16());
    if (kind == type_class::numeric) {
        column.precision = in.u8();
        column.scale = in.u8();
    }
    // One check at the end covers all the reads above.
    return in.ok();
}

// The label is optional, the name item is not. After a label the next item is fetched, so that
// from there on `item` should be the name in either case.
worker_result i_cs_ReadColumnNames(c_client_connection& connection, a_request_status& status, a_bind_item& column) {
    a_item item;
    worker_result result = i_cs_ReceiveItem(connection, status, item);
    if (result == worker_result::ok && item.tag == item_tag::column_label) {
        result =
            item.is_inline() ? i_cs_ReadText(connection, status, item, column.label) : i_cs_ProtocolErrorP(connection);
        if (result == worker_result::ok) result = i_cs_ReceiveItem(connection, status, item);
    }
    if (result != worker_result::ok) return result;
    if (item.tag != item_tag::string) return i_cs_ProtocolErrorP(connection);
    // Both lengths leave the name empty, which read_column turns into the unnamed attribute.
    if (item.length == 0 || item.length == no_name_length) return worker_result::ok;
    return i_cs_ReadText(connection, status, item, column.name);
}

// The column joins the list only when it is whole, because a failure on the way frees the list with the connection.
worker_result read_column(c_client_connection& connection, a_request_status& status, const a_item& descriptor,
                          a_bind_list& list, described_part part) {
    a_bind_item column;
    if (!i_cs_DescriptorToType(column, descriptor)) return i_cs_ProtocolErrorP(connection);
    if (const worker_result result = i_cs_ReadColumnNames(connection, status, column); result != worker_result::ok)
        return result;
    // These two are set after the descriptor is read, because reading it replaces the whole set of
    // attributes.
    if (column.name.empty()) column.attributes.set(column_attribute::unnamed);
    if (part == described_part::input) column.attributes.set(column_attribute::input);

    a_bind_item* const place = bind_list_append(list);
    if (place == nullptr) return i_cs_FailConnection(connection, status);
    *place = std::move(column);
    return worker_result::ok;
}

}  // namespace

void i_cs_PutDescribe(ItemWriter& out, item_tag output_tag, item_tag input_tag, uint32_t id,
                      const a_describe_request& request) {
    if (request.output) out.put(output_tag, id, request.options);
    if (request.input) out.put(input_tag, id, request.options);
}

worker_result i_cs_ReadDescribe(c_client_connection& connection, a_request_status& status, a_describe_request& request,
                                described_part part) {
    bool any_column = false;
    a_item item;
    // Reads one item ahead: at the top of the loop `item` is either the next descriptor or the end
    // item, which is thus consumed before the tail is read.
    worker_result result = i_cs_ReceiveItem(connection, status, item);
    while (result == worker_result::ok && item.tag != item_tag::end) {
        any_column = true;
        result = read_column(connection, status, item, *request.list, part);
        if (result == worker_result::ok) result = i_cs_ReceiveItem(connection, status, item);
    }
    if (result != worker_result::ok) return result;

    Flags<reply_flag> flags;
    result = i_cs_ReadReplyTail(connection, status, {}, &flags);
    // A part without columns is complete whatever the flags say. The input part leaves the answer
    // of the output part alone.
    if (part == described_part::output) request.complete = !any_column || flags.has(reply_flag::description_complete);
    return result;
}

// Stops at the first long column. A text of 30 and a numeric of precision 10 give 40, bounded;
// with a long column between them the result is 30, unbounded. A column that is neither text nor
// numeric adds nothing.
a_row_length i_cs_DescribedRowLength(const a_bind_list& columns) {
    uint32_t total = 0;
    for (const a_bind_item& column : columns) {
        if (is_long_type(column.type)) return {.total = total, .bounded = false};
        if (is_string_like(column.type)) total += column.length;
        if (i_cs_TypeClass(column.type) == type_class::numeric) total += static_cast<uint32_t>(column.precision);
    }
    return {.total = total, .bounded = true};
}

}  // namespace qv

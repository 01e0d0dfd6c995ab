/*
 * Performs the round trips of a backup, each as one request that writes its items through a
 * callback and then reads the reply. Four of the workers send a step item, followed by descriptors
 * where the reply carries values; the fifth sends a 64-bit operand in an item of its own. Replies
 * with values are read strictly in order, the values first and the tail of counts last, and a
 * failed read of one part keeps the next from being attempted. Operands in the caller's step serve
 * as both input and output, so they are written to the request before the tail can overwrite them.
 */
#include "request/backup_requests.h"

#include <optional>
#include <utility>

#include "request/frame.h"
#include "request/row_reader.h"
#include "request/value_writer.h"

namespace qv {
namespace {

enum class returns_data : uint8_t { no = 0, yes = 1 };

// The position here is the index in `a_backup_totals::wide`, so the order matters: a count in slot
// `backup_wide_4` lands in `wide[3]`.
constexpr std::array wide_slots{count_slot::backup_wide_1, count_slot::backup_wide_2, count_slot::backup_wide_3,
                                count_slot::backup_wide_4, count_slot::backup_wide_5};

// The cast keeps the low 16 bits of the second operand: 0x12345 goes out as 0x2345.
void put_step(ItemWriter& out, const a_backup_step& step, returns_data data = returns_data::no) {
    out.put(item_tag::backup_step, step.first_operand, static_cast<uint16_t>(step.second_operand), step.operation,
            data);
}

// One value, then a tail whose counts replace the step's operands.
worker_result read_value_and_operands(c_client_connection& connection, a_request_status& status,
                                      const a_bind_item& item, a_backup_step& step, uint32_t& count) {
    return read_value_and_tail(connection, status, item, [&] {
        return i_cs_ReadReplyTail(connection, status,
                                  {{count_slot::backup_count, count},
                                   {count_slot::backup_first_operand, step.first_operand},
                                   {count_slot::backup_second_operand, step.second_operand}});
    });
}

// Counts in other slots are ignored. The reply flags are only collected here, for `read_totals` to
// apply when the tail ends.
void store_total(const a_count_item& count, a_backup_totals& totals, Flags<reply_flag>& flags) {
    const auto value = static_cast<uint32_t>(count.value);
    if (count.slot == count_slot::backup_count) totals.count = value;
    if (count.slot == count_slot::backup_detail_1) totals.detail_1 = value;
    if (count.slot == count_slot::backup_detail_2) totals.detail_2 = value;
    if (count.slot == count_slot::reply_flags) flags = Flags<reply_flag>::from_bits(value);
    for (size_t place = 0; place < wide_slots.size(); ++place) {
        if (count.slot == wide_slots[place]) totals.wide[place] = static_cast<int64_t>(count.value);
    }
}

// The one tail that may hold counts of 64 bits.
worker_result read_totals(c_client_connection& connection, a_request_status& status, a_backup_totals& totals) {
    const worker_result result = i_cs_GetStatus(connection, status);
    if (!in_step(result)) return result;

    Flags<reply_flag> flags;
    for (;;) {
        std::optional<a_count_item> count;
        const worker_result counted = i_cs_ReadCountItem(connection, status, count);
        // No count means that the loop is over, and `counted` says how it ended. The flags are
        // applied here once, after the last count, and both results are merged.
        if (!count) {
            i_cs_ApplyReplyFlags(connection, status, flags);
            return i_cs_MergeResult(result, counted);
        }
        store_total(*count, totals, flags);
    }
}

}  // namespace

worker_result i_cs_BackupRequest(c_client_connection& connection, a_request_status& status, const a_backup_step& step,
                                 uint32_t& count) {
    return run_simple_request(connection, status, [&](ItemWriter& out) { put_step(out, step); },
                              {{count_slot::backup_count, count}});
}

worker_result i_cs_BackupReadBlock(c_client_connection& connection, a_request_status& status, a_backup_step& step,
                                   const a_bind_item& text) {
    // The old operands move to `asked` for sending while `step` keeps just its operation. The
    // operands are 0 before the reply is read, so a number that the server leaves out does not
    // show the value sent.
    const a_backup_step asked = std::exchange(step, {.operation = step.operation});
    const auto put = [&](ItemWriter& out) {
        put_step(out, asked);
        i_cs_PutDescriptor(out, text);
    };
    uint32_t unused_count = 0;
    return run_request(connection, status, put,
                       [&] { return read_value_and_operands(connection, status, text, step, unused_count); });
}

worker_result i_cs_BackupReadData(c_client_connection& connection, a_request_status& status, a_backup_step& step,
                                  const a_bind_item& text, const a_bind_item& data, bool& more_data) {
    // Here `step` is not blanked first, so an operand that the server leaves out keeps the value
    // that was sent.
    const auto put = [&](ItemWriter& out) {
        put_step(out, step, returns_data::yes);
        i_cs_PutDescriptor(out, text);
        i_cs_PutDescriptor(out, data);
    };
    uint32_t remaining = 0;
    const worker_result result = run_request(connection, status, put, [&] {
        const worker_result text_read = i_cs_ReadSingleValue(connection, status, text);
        return in_step(text_read) ? read_value_and_operands(connection, status, data, step, remaining) : text_read;
    });
    // The count is taken as signed: 0xFFFFFFFF becomes -1 and means no more data, as does the
    // initial 0 when reading stops before the tail.
    more_data = static_cast<int32_t>(remaining) > 0;
    return result;
}

worker_result i_cs_BackupOp100(c_client_connection& connection, a_request_status& status, uint8_t operation,
                               a_backup_totals& totals) {
    // Restores the defaults, so that wide counts missing from the reply read as 0, 0, 0, -1, -1
    // and not as those of an earlier call.
    totals = {};
    return run_request(
        connection, status, [&](ItemWriter& out) { put_step(out, {.operation = operation}); },
        [&] { return read_totals(connection, status, totals); });
}

worker_result i_cs_BackupRequest52(c_client_connection& connection, a_request_status& status, uint8_t operation,
                                   uint64_t value) {
    return run_simple_request(connection, status,
                              [&](ItemWriter& out) { out.put(item_tag::backup_value, value, operation); });
}

}  // namespace qv

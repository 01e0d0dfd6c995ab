// Reading what replies have in common: single items, and the tail of status and counts that ends each part of a reply.
// A failed read is handled on the spot; after a protocol error the caller still has to resynchronise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "request/client_connection.h"
#include "request/failure.h"
#include "request/presentation.h"

namespace qv {

[[nodiscard]] inline worker_result i_cs_ReceiveItem(c_client_connection& connection, a_request_status& status,
                                                    a_item& item) {
    return i_cs_CheckSQLPres(connection, status, SQLPresReceive(connection.stream(), item));
}

// Receives one item; a protocol error unless it has this tag.
[[nodiscard]] worker_result i_cs_ExpectItem(c_client_connection& connection, a_request_status& status, item_tag tag);

// The number in an item; a protocol error unless the item has this tag and at least four bytes.
[[nodiscard]] worker_result i_cs_ItemNumber(const c_client_connection& connection, const a_item& item, item_tag tag,
                                            uint32_t& number);

// As i_cs_ItemNumber, for the next item.
[[nodiscard]] worker_result i_cs_ExpectNumber(c_client_connection& connection, a_request_status& status, item_tag tag,
                                              uint32_t& number);

// Replaces `text` by the bytes of the item just received, which may be a long value, and a terminator.
[[nodiscard]] worker_result i_cs_ReadText(c_client_connection& connection, a_request_status& status, const a_item& item,
                                          TryVector<char>& text);

// Reads a status: `ok` for plain success, else what `status` holds after the records were offered to it. `own`, when
// given, gets the codes of the status's first record, which `status` may not take.
[[nodiscard]] worker_result i_cs_GetStatus(c_client_connection& connection, a_request_status& status,
                                           a_status_codes* own = nullptr);

struct a_count_item {
    count_slot slot{};
    // Only backup replies may carry counts of 64 bits.
    bool wide = false;
    uint64_t value = 0;
};

// Leaves `count` empty at the end of the counts.
[[nodiscard]] worker_result i_cs_ReadCountItem(c_client_connection& connection, a_request_status& status,
                                               std::optional<a_count_item>& count);

// Where the count of one slot goes. The variable is left as it is when the reply has no such count.
struct a_count_target {
    count_slot slot;
    uint32_t& value;
};
using CountTargets = std::initializer_list<a_count_target>;

// Reads the counts up to their end, drops those without a target, and does not act on the reply flags.
[[nodiscard]] worker_result i_cs_ReadCounts(c_client_connection& connection, a_request_status& status,
                                            CountTargets targets = {}, Flags<reply_flag>* flags = nullptr);

// Discards the rows and closes the cursors that the flags name, and sets or clears the status's deferred drop.
void i_cs_ApplyReplyFlags(c_client_connection& connection, a_request_status& status, Flags<reply_flag> flags,
                          const a_cursor_state* keep = nullptr);

// A whole tail: reads the status and the counts, and applies the reply flags. The result is the status's unless the
// counts cannot be read.
[[nodiscard]] worker_result i_cs_ReadReplyTail(c_client_connection& connection, a_request_status& status,
                                               CountTargets targets = {}, Flags<reply_flag>* flags = nullptr);

// As i_cs_ReadReplyTail, for the replies whose counts and flags mean nothing.
[[nodiscard]] worker_result i_cs_ReadStatusOnly(c_client_connection& connection, a_request_status& status);

// Passes the result on when the reply has been read to its end. Anything more in it is a protocol error, and discarded.
[[nodiscard]] worker_result i_cs_CheckReplyDone(c_client_connection& connection, a_request_status& status,
                                                worker_result result);

}  // namespace qv

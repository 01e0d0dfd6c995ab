#include "request/reply.h"

#include <utility>

#include "request/connection_cursors.h"
#include "request/long_value.h"

namespace qv {
namespace {

// Reads the records of one status. Each is an item with the codes, perhaps a text, the arguments, and an end.
class StatusReader {
public:
    StatusReader(c_client_connection& connection, a_request_status& status, const a_item& first_record,
                 a_status_codes* own)
        : connection_{connection}, status_{status}, item_{first_record}, own_{own} {}

    worker_result read_all() {
        for (bool first = true; item_.tag == item_tag::status_record; first = false) {
            if (!read_record(first) || !advance()) return failure_;
        }
        return item_.tag == item_tag::end ? status_.result() : i_cs_ProtocolErrorP(connection_);
    }

private:
    bool read_record(bool first) {
        const std::optional<a_status_codes> codes = parse_status_codes(item_.data);
        if (!codes && item_.length != 0) return check(i_cs_ProtocolErrorP(connection_));
        if (first && codes && own_ != nullptr) *own_ = *codes;

        const bool keep = codes && !(first && divert(codes->code)) && request_status_set_codes(status_, *codes);
        if (keep) request_status_free_message(status_);

        a_request_status message{connection_.client};
        if (!advance() || !i_cs_ReadMessageText(message) || !read_arguments(message)) return false;
        if (item_.tag != item_tag::end) return check(i_cs_ProtocolErrorP(connection_));
        if (keep) {
            status_.text = std::move(message.text);
            status_.arguments = std::move(message.arguments);
        }
        return true;
    }

    // True for the one code that the running request wants to be told of instead of having it recorded.
    bool divert(sqlcode code) {
        if (code != sqlcode::not_executed || !connection_.flags.has(connection_flag::watch_not_executed)) return false;
        connection_.flags.set(connection_flag::not_executed_seen);
        return true;
    }

    bool i_cs_ReadMessageText(a_request_status& message) {
        if (item_.tag != item_tag::message_text) return true;
        // The codes still tell the story when there is no memory for a short text.
        const worker_result result =
            item_.is_inline()
                ? i_cs_CheckSQLPres(connection_, status_, SQLPresReceiveText(connection_.stream(), item_, message.text))
                : i_cs_ReadText(connection_, status_, item_, message.text);
        return check(result) && advance();
    }

    bool read_arguments(a_request_status& message) {
        while (item_.tag == item_tag::string) {
            TryVector<char> argument;
            if (!check(i_cs_ReadText(connection_, status_, item_, argument))) return false;
            if (!request_status_add_param(message, argument.data())) {
                return check(i_cs_FailConnection(connection_, status_));
            }
            if (!advance()) return false;
        }
        return true;
    }

    bool advance() { return check(i_cs_ReceiveItem(connection_, status_, item_)); }

    bool check(worker_result result) {
        failure_ = result;
        return result == worker_result::ok;
    }

    c_client_connection& connection_;
    a_request_status& status_;
    a_item item_;
    a_status_codes* own_;
    worker_result failure_ = worker_result::ok;
};

std::optional<a_count_item> parse_count(const a_item& item) {
    const bool wide = item.tag == item_tag::wide_count;
    if (!wide && item.tag != item_tag::count) return std::nullopt;
    ByteReader in{item.data};
    const uint64_t value = wide ? in.le_u64() : in.le_u32();
    const a_count_item count{.slot = in.le<count_slot>(), .wide = wide, .value = value};
    return in.ok() ? std::optional{count} : std::nullopt;
}

}  // namespace

worker_result i_cs_ExpectItem(c_client_connection& connection, a_request_status& status, item_tag tag) {
    a_item item;
    if (const worker_result result = i_cs_ReceiveItem(connection, status, item); result != worker_result::ok)
        return result;
    return item.tag == tag ? worker_result::ok : i_cs_ProtocolErrorP(connection);
}

worker_result i_cs_ItemNumber(const c_client_connection& connection, const a_item& item, item_tag tag,
                              uint32_t& number) {
    if (item.tag != tag || item.data.size() < sizeof number) return i_cs_ProtocolErrorP(connection);
    number = le_get_u32(item.data.data());
    return worker_result::ok;
}

worker_result i_cs_ExpectNumber(c_client_connection& connection, a_request_status& status, item_tag tag,
                                uint32_t& number) {
    a_item item;
    const worker_result result = i_cs_ReceiveItem(connection, status, item);
    return result == worker_result::ok ? i_cs_ItemNumber(connection, item, tag, number) : result;
}

worker_result i_cs_ReadText(c_client_connection& connection, a_request_status& status, const a_item& item,
                            TryVector<char>& text) {
    if (!item.is_inline() && !item.is_long()) return i_cs_ProtocolErrorP(connection);
    const pres_result result = SQLPresReceiveText(connection.stream(), item, text);
    if (result != pres_result::ok) return i_cs_HandleSQLPresError(connection, status, result);
    return text.empty() ? i_cs_FailConnection(connection, status) : worker_result::ok;
}

worker_result i_cs_GetStatus(c_client_connection& connection, a_request_status& status, a_status_codes* own) {
    if (own != nullptr) *own = {};
    a_item item;
    const worker_result result = i_cs_ReceiveItem(connection, status, item);
    if (result != worker_result::ok || item.tag == item_tag::success) return result;
    if (item.tag != item_tag::status_record) return i_cs_ProtocolErrorP(connection);
    return StatusReader{connection, status, item, own}.read_all();
}

worker_result i_cs_ReadCountItem(c_client_connection& connection, a_request_status& status,
                                 std::optional<a_count_item>& count) {
    count.reset();
    a_item item;
    const worker_result result = i_cs_ReceiveItem(connection, status, item);
    if (result != worker_result::ok || item.tag == item_tag::end) return result;
    count = parse_count(item);
    return count ? worker_result::ok : i_cs_ProtocolErrorP(connection);
}

worker_result i_cs_ReadCounts(c_client_connection& connection, a_request_status& status, CountTargets targets,
                              Flags<reply_flag>* flags) {
    for (;;) {
        std::optional<a_count_item> count;
        const worker_result result = i_cs_ReadCountItem(connection, status, count);
        if (!count) return result;
        if (count->wide) return i_cs_ProtocolErrorP(connection);

        const auto value = static_cast<uint32_t>(count->value);
        if (count->slot == count_slot::reply_flags && flags != nullptr) *flags = Flags<reply_flag>::from_bits(value);
        for (const a_count_target& target : targets) {
            if (target.slot == count->slot) target.value = value;
        }
    }
}

void i_cs_ApplyReplyFlags(c_client_connection& connection, a_request_status& status, Flags<reply_flag> flags,
                          const a_cursor_state* keep) {
    if (flags.has(reply_flag::discard_prefetched)) i_cs_DiscardAllPrefetched(connection);
    status.deferred_drop = flags.has_any({reply_flag::all_cursors_closed, reply_flag::transaction_cursors_closed});
    if (!status.deferred_drop) return;
    const bool all = flags.has(reply_flag::all_cursors_closed);
    i_cs_CloseCursorsByFlags(connection, all ? closed_cursors::all : closed_cursors::of_transaction, keep);
}

worker_result i_cs_ReadReplyTail(c_client_connection& connection, a_request_status& status, CountTargets targets,
                                 Flags<reply_flag>* flags) {
    const worker_result result = i_cs_GetStatus(connection, status);
    if (!in_step(result)) return result;

    Flags<reply_flag> received;
    const worker_result counted = i_cs_ReadCounts(connection, status, targets, &received);
    i_cs_ApplyReplyFlags(connection, status, received);
    if (flags != nullptr) *flags = received;
    return counted == worker_result::ok ? result : counted;
}

worker_result i_cs_ReadStatusOnly(c_client_connection& connection, a_request_status& status) {
    const worker_result result = i_cs_GetStatus(connection, status);
    return in_step(result) ? i_cs_MergeResult(result, i_cs_ReadCounts(connection, status)) : result;
}

worker_result i_cs_CheckReplyDone(c_client_connection& connection, a_request_status& status, worker_result result) {
    const reply_state done = SQLPresReplyDone(connection.stream());
    if (done == reply_state::yes) return result;
    if (done == reply_state::closed) return i_cs_HandleSQLPresError(connection, status, pres_result::closed);
    return i_cs_ResyncAfterProtocolError(connection, status, i_cs_ProtocolErrorP(connection));
}

}  // namespace qv

/*
 * Builds the bytes of every reply for one set of terms. An Encoder passes items through a real
 * test channel whose link only records, so the result is framed just as the channel would send it.
 * The constructor prepares the fixed replies, while few_rows encodes on request, because its row
 * count comes from the client.
 */
#include "replies.h"

#include <cstring>

#include "support/wire/tags.h"

namespace qv::bench {
namespace {

namespace tag = test::tag;
namespace slot = test::slot;
namespace value_tag = test::value_tag;

constexpr uint32_t connection_number = 7;
// What a direct chunk's item costs besides its bytes, so that each fits a packet.
constexpr size_t direct_chunk_overhead = 8;
constexpr uint16_t first_protocol_with_direct_chunks = 10;

// Keeps what a channel sends, so that it can be sent again as it is.
class Recorder : public test::Link {
public:
    bool send(const ByteString& packet) override {
        // Appends, because one reply may leave the channel as several packets.
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        return true;
    }
    std::optional<ByteString> receive() override { return std::nullopt; }
    void close() override {}

    ByteString bytes;
};

class Encoder {
public:
    explicit Encoder(const Terms& terms) {
        auto link = std::make_unique<Recorder>();
        // The channel takes ownership of the recorder next, so this plain pointer is kept to read
        // the bytes back; it is valid as long as channel_ lives.
        recorder_ = link.get();
        channel_ = std::make_unique<test::Channel>(std::move(link));
        channel_->agree(terms);
    }

    ByteString packets(const Items& items) {
        // The last call moved the bytes away, so they are cleared to start from a known state.
        recorder_->bytes.clear();
        channel_->send(items);
        return std::move(recorder_->bytes);
    }

private:
    Recorder* recorder_ = nullptr;
    std::unique_ptr<test::Channel> channel_;
};

Items opened(uint32_t cursor, uint32_t columns) {
    return Items{}.number(tag::cursor_id, cursor).success({{slot::columns, columns}, {slot::open_flags, 0}});
}

Items prepared(uint32_t id) {
    return Items{}.number(tag::statement_details, uint16_t{0}, uint16_t{0}).number(tag::statement_id, id).success();
}

// Two rows become two numbers, each with its row end, then the end and success; 0 rows leave just
// the last two.
Items few_part(uint16_t rows) {
    Items items;
    for (uint16_t row = 0; row < rows; ++row) items.number(value_tag::int32, few_number).end_row();
    return items.end().success();
}

}  // namespace

Items row_items() {
    Items items;
    std::string text(text_length, ' ');
    for (int32_t number = 1; number <= rows_per_fetch; ++number) {
        std::memset(text.data(), row_letter(number), text.size());
        // Row 3 carries 3 and 1.5. check_last_row in measures.cpp tests the last row against this
        // rule.
        items.number(value_tag::int32, number).number(value_tag::float64, number * 0.5);
        items.item(value_tag::string, text).end_row();
    }
    return items;
}

Replies::Replies(const Terms& agreed) : terms{agreed} {
    Encoder encoder{terms};
    login = encoder.packets(Items{}.number(tag::connection_number, connection_number).success());
    ping = encoder.packets(Items{}.item(test::request::ping));
    success = encoder.packets(Items{}.success());
    prepared_rows = encoder.packets(prepared(rows_statement));
    prepared_long = encoder.packets(prepared(long_statement));
    prepared_few = encoder.packets(prepared(few_statement));
    opened_few = encoder.packets(opened(few_statement, 1));
    opened_rows = encoder.packets(opened(rows_statement, row_columns));
    opened_long = encoder.packets(opened(long_statement, 1));
    rows = encoder.packets(row_items().end().success());
    no_rows = encoder.packets(Items{}.end().success());

    const std::string content(piece_size, 'x');
    Items value = Items{}.number(tag::full_length, long_value_size);
    if (terms.protocol_minor >= first_protocol_with_direct_chunks) {
        // Leaves room for the item's overhead: a packet size of 1000 would give chunks of 992
        // bytes.
        value.direct(value_tag::long_binary, content, terms.packet_size - direct_chunk_overhead);
    } else {
        value.item(value_tag::long_binary, content);
    }
    // The full length and the row slot both give the whole value's size, though only one piece of
    // content is sent, whatever offset was asked for.
    piece = encoder.packets(value.end().success({{slot::rows, long_value_size}}));
}

ByteString Replies::few_rows(bool fetched, uint16_t prefetched) const {
    // The fetched row and the prefetched rows are separate parts, each with its own end and
    // success: a fetch with 3 prefetched gives a part of 1 and a part of 3.
    Items reply = fetched ? few_part(1) : Items{};
    if (prefetched > 0) reply.append(few_part(prefetched));
    return Encoder{terms}.packets(reply);
}

}  // namespace qv::bench

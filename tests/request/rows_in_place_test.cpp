// Fetched rows taken straight from the packet against rows read item by item: the same conversation, held once each
// way, must leave the same results, codes, host variables and cells, and the client at the same place in the replies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "request/client_state.h"
#include "request/cursor/fetch.h"
#include "request/cursor/open_close.h"
#include "request/long_value.h"
#include "request/statement_requests.h"
#include "streams/memory_transport.h"
#include "support/wire/items.h"

namespace qv {
namespace {

using test::Items;
namespace tag = test::tag;
namespace type_tag = test::type_tag;
namespace value_tag = test::value_tag;

struct OfflineClient : a_client_state {
    bool create_transport(const a_conn_parm_set*) override { return false; }
};

// How a row reports on its value: with no cell, with one cell that serves as both indicator and
// length, or with a cell for each. HostVariables accordingly makes one, two or three blocks for a
// row that has a variable, the variable itself being the first.
enum class cells : uint8_t { none, shared, separate };

// One column as both sides see it: descriptor is the type that the server announces, and host_type
// is the type of the variable that the client binds. The values in a Case's rows must come in the
// order of its columns.
struct Column {
    uint8_t descriptor;
    wire_type host_type;
    // Used twice: as the length in the server's description, for the types that is_sized names,
    // and as the size in bytes of a host variable whose type has no fixed size. A value that is
    // too long thus breaks the description and not just the variable: 11 bytes for a length of 10
    // is a protocol error, whereas 10 bytes in a zero-terminated string are only truncated.
    uint32_t variable_length = 0;
    cells cell = cells::shared;
    // The rows of the array after the first have no variable for the column.
    bool first_row_only = false;
};

struct Outcome {
    worker_result result;
    sqlcode code;
};

// The fetches and the outcomes run in parallel, one outcome for each fetch, and rows is the size
// of the host arrays that all the fetches share. A fetch may bring fewer rows than that.
struct Case {
    const char* name;
    std::vector<Column> columns;
    uint16_t rows;
    // One reply for each fetch, made of rows and the end of the rows; each ends with a success unless it has a tail.
    std::vector<Items> fetches;
    // What each fetch gives.
    std::vector<Outcome> outcomes;
    // Upper bound for the bytes of items in one data packet. It stays below the packet size of
    // 1460 that server_packets announces, and a small value forces replies to be split.
    size_t packet_body_size = 1400;
};

constexpr uint32_t statement_id = 7;
constexpr uint32_t cursor_id = 9;
// Fills each block before the first fetch, so that bytes a reader did not write can be told from
// zeros that it stored.
constexpr uint8_t untouched_byte = 0xA5;

bool is_sized(uint8_t descriptor) {
    return descriptor == type_tag::string || descriptor == type_tag::varchar || descriptor == type_tag::binary ||
           descriptor == type_tag::nstring || descriptor == type_tag::date || descriptor == type_tag::long_text;
}

// Cuts a reply into data packets of at most `body_size` bytes, between items, as a server does.
void add_message(std::deque<test::Packet>& packets, const test::ByteString& message, size_t body_size) {
    size_t begin = 0;
    while (begin < message.size()) {
        size_t end = begin;
        // Takes whole items for as long as they fit, so no item is cut in two. Since the outer
        // loop moves on by whole items, each must fit in body_size by itself. With items of 100,
        // 60 and 80 bytes and a body of 200, the first packet gets 160 bytes and the second 80.
        while (end < message.size() && end + test::item_size(message, end) - begin <= body_size) {
            end += test::item_size(message, end);
        }
        const bool last = end >= message.size();
        packets.push_back(test::data_packet(Bytes{message}.subspan(begin, end - begin),
                                            last ? PacketFlags{packet_flag::end_of_message} : PacketFlags{}));
        begin = end;
    }
}

// The server's side of the whole conversation, packet by packet, with the AppConnect answer first.
std::deque<test::Packet> server_packets(const Case& test_case) {
    std::deque<test::Packet> packets;
    AppConnect terms;
    terms.protocol_minor = 10;
    terms.packet_size = 1460;
    packets.push_back(test::app_connect_packet(app_connect_encode(terms)));
    const auto send = [&](const Items& reply) { add_message(packets, reply.bytes(), test_case.packet_body_size); };

    Items described;
    for (const Column& column : test_case.columns) {
        if (is_sized(column.descriptor)) {
            described.number(column.descriptor, column.variable_length, uint16_t{1});
        } else {
            described.number(column.descriptor, uint16_t{1});
        }
        described.item(tag::text, "c");
    }
    // Answers the prepare and the describe together, as converse asks for both in one call: the
    // statement's id and a success, then the columns, their end and a second success.
    send(Items{}
             .number(tag::statement_details, uint16_t{0}, uint16_t{0})
             .number(tag::statement_id, statement_id)
             .success()
             .append(described)
             .end()
             .success());
    const auto columns = static_cast<uint32_t>(test_case.columns.size());
    send(Items{}
             .number(tag::cursor_id, cursor_id)
             .success({{test::slot::columns, columns}, {test::slot::open_flags, 0}}));
    for (const Items& fetch : test_case.fetches) send(fetch);
    send(Items{}.success());
    return packets;
}

// The host variables and their cells, each in a block of its own that starts out the same in every run.
class HostVariables {
public:
    // Builds a bind list over fresh blocks. If the described columns differ in number from the
    // case's, or memory runs out, the list stays empty and list() gives null. Blocks are made
    // column by column, then row by row, in the order variable, indicator, length; the checks by
    // block number in StoreNumbersAndTextsWhole depend on that order.
    HostVariables(const Case& test_case, const a_bind_list& described) {
        const auto count = static_cast<uint32_t>(test_case.columns.size());
        if (described.count() != count || bind_list_alloc(list_, count, test_case.rows) != bind_result::ok) return;
        for (uint32_t index = 0; index < count; ++index) {
            const Column& column = test_case.columns[index];
            a_bind_item& item = list_.items()[index];
            // The whole described type is taken over first; the variable's own type and length
            // then replace the described ones, since the two sides may differ, as with a string
            // column that is bound to a fixed_char variable.
            static_cast<a_value_type&>(item) = described.items()[index];
            item.type = column.host_type;
            item.length = column.variable_length;
            // A timestamp record in a variable is larger than on the wire.
            const uint32_t fixed =
                item.type == wire_type::timestamp_record ? timestamp_record_size : fixed_wire_size(item.type);
            for (uint16_t row = 0; row < test_case.rows; ++row) {
                a_bind_row& place = item.row(row);
                if (row > 0 && column.first_row_only) continue;
                // Types without a fixed size, for which fixed is 0, get the column's length: a
                // zero-terminated string of 10 has a block of 10 bytes, terminator included.
                place.data = block(fixed != 0 ? fixed : item.length);
                if (column.cell != cells::none) place.indicator = reinterpret_cast<int32_t*>(block(sizeof(int32_t)));
                // Unless the cells are separate, the length points where the indicator does. A
                // shared cell is therefore written for both purposes, and the value written last
                // remains in it.
                place.length = column.cell == cells::separate ? reinterpret_cast<int32_t*>(block(sizeof(int32_t)))
                                                              : place.indicator;
            }
        }
    }

    [[nodiscard]] a_bind_list* list() { return list_.empty() ? nullptr : &list_; }
    [[nodiscard]] const std::vector<std::vector<uint8_t>>& blocks() const { return blocks_; }

private:
    // The pointer stays good as more blocks are added: when blocks_ grows, the inner vectors are
    // moved and keep their buffers. The size is at least 1, so that even a variable of no length
    // has an address.
    uint8_t* block(size_t size) { return blocks_.emplace_back(std::max<size_t>(size, 1), untouched_byte).data(); }

    a_bind_list list_;
    std::vector<std::vector<uint8_t>> blocks_;
};

// What can be seen of the client after one request. The two runs are compared on all of it, so a
// reader that stores the right values but leaves a packet half read, or sends something else,
// still fails. Members added here join the comparison through the defaulted operator==.
struct Step {
    worker_result result;
    sqlcode code;
    a_sqlstate state;
    std::string arguments;
    uint16_t rows_delivered;
    // Packets that the client has not been given yet, and bytes of the current one that it has not read.
    size_t packets_left;
    size_t unread;
    // A copy of each block as this fetch left it, since the next fetch writes into the same
    // variables. Empty for steps that are not fetches.
    std::vector<std::vector<uint8_t>> variables;
    // What the client sent, and where the cursor then stood.
    std::vector<test::Packet> sent;
    uint16_t position_delta;
    uint16_t rows_received;
    uint32_t cursor_flags;

    bool operator==(const Step&) const = default;
};

// Prepares, describes, opens, fetches each reply into the variables and closes, noting each step.
std::vector<Step> converse(const Case& test_case, bool rows_in_place) {
    // Declared before the streams so that it outlives them, as they are given the address of its
    // messages.
    const Ref<OfflineClient> client = make_ref<OfflineClient>();
    test::MemoryStreams streams{[&](StrmClientSetup& setup) {
        setup.hooks = presentation_hooks;
        setup.messages = &client->messages;
    }};
    const test::MemoryConnection opened = streams.open();
    std::deque<test::Packet> packets = server_packets(test_case);
    // The AppConnect answer has to be waiting before the request goes out, because on_wait, which
    // feeds the later replies, is set only afterwards.
    opened.link.deliver(packets.front());
    packets.pop_front();
    AppConnect reply;
    // An early return gives too few steps, which the callers catch when they check the number of
    // steps.
    if (StrmSendAppConnect(opened.connection, {}, reply) != app_connect_result::ok) return {};
    // Plays the server: each time the client waits, it gets the packets up to and including the
    // next end of a message, so one whole reply at most. Later replies stay queued, which is why
    // packets_left tells how far the client has come. With nothing left to deliver it returns
    // false.
    opened.link.on_wait = [&] {
        bool delivered = false;
        while (!packets.empty()) {
            // Copied before the pop, which would leave a reference to the front dangling.
            const test::Packet packet = packets.front();
            packets.pop_front();
            // deliver stands on the left so that it is called even when an earlier packet has
            // already set delivered.
            delivered = opened.link.deliver(packet) || delivered;
            if (strm_pkt_flags(packet.data()).has(packet_flag::end_of_message)) break;
        }
        return delivered;
    };

    std::vector<Step> steps;
    // Shared by the open, the fetches and the close: its position carries over from one fetch to
    // the next, whereas each fetch has a request and a status of its own.
    a_cursor_state cursor;
    {
        Ref<c_client_connection> connection = i_cs_NewConnection(opened.connection, *client, nullptr);
        // The one thing that differs between the two runs of a case.
        connection->rows_in_place = rows_in_place;
        // Takes the status by reference and reads it only in its body. Where the request is made
        // in the argument list, as for the open, it therefore sees what the request stored, in
        // whatever order the arguments are evaluated.
        const auto note = [&](worker_result result, const a_request_status& status, const HostVariables* variables,
                              uint16_t rows_delivered = 0) {
            steps.push_back({.result = result,
                             .code = status.code,
                             .state = status.state,
                             .arguments = std::string{status.argument_block()},
                             .rows_delivered = rows_delivered,
                             .packets_left = packets.size(),
                             .unread = opened.connection.unread_in_place().size(),
                             .variables = variables != nullptr ? variables->blocks() : decltype(Step::variables){},
                             .sent = opened.link.take_sent(),
                             .position_delta = cursor.position_delta,
                             .rows_received = cursor.rows_received,
                             .cursor_flags = cursor.flags.bits()});
        };

        a_statement_handle statement;
        a_prepare_request prepare{.text = "select * from t"};
        a_describe_request describe{.output = true};
        a_request_status status{*client};
        note(i_cs_PrepareDescribe(*connection, status, statement, prepare, describe), status, nullptr);
        // Without a description there is nothing to bind, so the conversation ends after a single
        // step.
        if (describe.list == nullptr) return steps;
        HostVariables variables{test_case, *describe.list};

        cursor.statement_id = statement.statement_id;
        cursor.client = client.get();
        a_open_request open{.cursor = cursor, .name = "c"};
        a_request_status open_status{*client};
        note(i_cs_Open(*connection, open_status, open), open_status, nullptr);

        for (size_t fetch = 0; fetch < test_case.fetches.size(); ++fetch) {
            a_fetch_request request{
                .cursor = cursor, .list = variables.list(), .fetch_size = uint16_t{0}, .rows = test_case.rows};
            request.mode.set(fetch_mode::has_host_variables);
            a_request_status fetch_status{*client};
            // Made before the call to note, unlike the other requests: rows_delivered is passed by
            // value, and beside the request in one argument list it might be read before the fetch
            // had set it.
            const worker_result fetched = i_cs_Fetch(*connection, fetch_status, request);
            note(fetched, fetch_status, &variables, request.rows_delivered);
        }
        a_request_status close_status{*client};
        note(i_cs_Close(*connection, close_status, {.cursor = cursor, .name = "c"}), close_status, nullptr);
        // Closing the connection is not noted, so its result has no part in the comparison.
        a_request_status closing{*client};
        i_cs_CloseConnection(*connection, closing);
    }
    // The callback refers to packets, which is destroyed before the link, so it is removed while
    // both still exist.
    opened.link.on_wait = {};
    return steps;
}

// More columns than most rows have.
constexpr size_t wide_columns = 18;

// Each value names its place: with n = 2, column 5 holds 205. As there are fewer than 100 columns,
// no two cells of the rows are alike, and a value stored in the wrong place shows.
Items wide_row(int32_t n) {
    Items row;
    for (size_t column = 0; column < wide_columns; ++column)
        row.number(value_tag::int32, n * 100 + static_cast<int32_t>(column));
    return row.end_row();
}

std::string text(size_t length, char filler = 't') {
    return std::string(length, filler);
}

// The values for number_columns, in the same order; the caller ends the row and so chooses its
// status. Signed and unsigned types get different patterns from one n: for -2 the int16 is 2, the
// uint8 is 254, the bit is 0 and the uint64 is 1, since -2 converts to 2^64 - 2 and that is taken
// from 2^64 - 1.
Items number_row(int32_t n) {
    return Items{}
        .number(value_tag::int32, n)
        .number(value_tag::int16, static_cast<int16_t>(-n))
        .number(value_tag::int64, int64_t{n} << 40)
        .number(value_tag::uint8, static_cast<uint8_t>(n))
        .number(value_tag::bit, static_cast<uint8_t>(n & 1))
        .number(value_tag::float64, n * 0.5)
        .number(value_tag::float32, n * 0.25F)
        .number(value_tag::uint32, static_cast<uint32_t>(n) << 20)
        .number(value_tag::uint64, ~uint64_t{0} - static_cast<uint64_t>(n))
        .number(value_tag::uint16, static_cast<uint16_t>(n * 300));
}

// All three kinds of cells occur here. Because some columns have none, the fetch whose last row
// ends with row_not_found and no values is expected to give no_indicator; in the case with row
// statuses, where both columns have a cell, the same ending gives not_found.
const std::vector<Column> number_columns{
    {type_tag::int32, wire_type::integer},
    {type_tag::int16, wire_type::smallint, 0, cells::none},
    {type_tag::int64, wire_type::bigint, 0, cells::separate},
    {type_tag::uint8, wire_type::tinyint},
    {type_tag::bit, wire_type::bit, 0, cells::none},
    {type_tag::float64, wire_type::double_float},
    {type_tag::float32, wire_type::real},
    {type_tag::uint32, wire_type::unsigned_int, 0, cells::none},
    {type_tag::uint64, wire_type::unsigned_bigint},
    {type_tag::uint16, wire_type::unsigned_smallint, 0, cells::separate},
};

// A zero-terminated string, a varying text, bytes, a zero-terminated wide string and a blank-padded text, each with
// room for 10 bytes.
const std::vector<Column> text_columns{
    {type_tag::string, wire_type::string, 10},
    {type_tag::varchar, wire_type::varchar, 10, cells::separate},
    {type_tag::binary, wire_type::binary, 10, cells::none},
    {type_tag::nstring, wire_type::nstring, 10},
    {type_tag::string, wire_type::fixed_char, 10, cells::separate},
};

// A row for text_columns, still to be ended by the caller. When first holds anything, it stands in
// for the item of the first column, so that one value can arrive cut or padded while the others
// stay plain. A value of 5 bytes sent with a full length of 40 is expected to give truncated
// although it fits in 10 bytes, because the server had already cut it.
Items text_row(size_t length, const Items& first = {}) {
    const std::string value = text(length);
    return Items{first.bytes().empty() ? Items{}.item(value_tag::string, value) : first}
        .item(value_tag::varchar, value)
        .item(value_tag::binary, value)
        .item(value_tag::nstring, value)
        .item(value_tag::string, value);
}

// Ends a row that still has its values. It comes on the second of four rows, and the fetch as a
// whole is then expected to give a warning with truncated.
const test::Status row_warning_status{101, "01004"};

// Each case needs an outcome for each of its fetches. Two of them depend on their
// packet_body_size: 500 spreads the long texts over several packets, and 11 makes the odd end of
// row the last item of its packet. With larger values these cases would still pass, but no longer
// test what their names say.
std::vector<Case> cases() {
    return {
        {.name = "each number type",
         .columns = number_columns,
         .rows = 4,
         .fetches = {Items{}
                         .append(number_row(1).end_row())
                         .append(number_row(-2).end_row())
                         .append(number_row(3).end_row())
                         .append(number_row(0x7654321).end_row())
                         .end()
                         .success(),
                     Items{}.append(number_row(5).end_row()).end_row(test::row_not_found).end().success()},
         .outcomes = {{worker_result::ok, sqlcode::ok}, {worker_result::error, sqlcode::no_indicator}}},
        {.name = "texts below, at and above their variables' lengths",
         .columns = text_columns,
         .rows = 4,
         .fetches = {Items{}
                         .append(text_row(0).end_row())
                         .append(text_row(1).end_row())
                         .append(text_row(8).end_row())
                         .append(text_row(9).end_row())
                         .end()
                         .success(),
                     // Ten bytes fill the variables, but leave no room for a terminator.
                     Items{}
                         .append(text_row(3).end_row())
                         .append(text_row(10).end_row())
                         .append(text_row(4).end_row())
                         .append(text_row(2).end_row())
                         .end()
                         .success(),
                     // Longer than the server may send.
                     Items{}.append(text_row(2).end_row()).append(text_row(11).end_row()).end().success()},
         .outcomes = {{worker_result::ok, sqlcode::ok},
                      {worker_result::warning, sqlcode::truncated},
                      {worker_result::protocol_error, sqlcode::ok}}},
        {.name = "texts cut by the server or padded",
         .columns = text_columns,
         .rows = 3,
         .fetches =
             {Items{}
                  .append(text_row(2).end_row())
                  .append(text_row(5, Items{}.number(tag::full_length, 40U).item(value_tag::string, text(5))).end_row())
                  .append(text_row(3).end_row())
                  .end()
                  .success(),
              Items{}
                  .append(text_row(2, Items{}.item(value_tag::padded_string, "pad")).end_row())
                  .append(text_row(4).end_row())
                  .append(text_row(6).end_row())
                  .end()
                  .success()},
         .outcomes = {{worker_result::warning, sqlcode::truncated}, {worker_result::ok, sqlcode::ok}}},
        {.name = "nulls and missing values, with and without indicators",
         .columns = {{type_tag::int32, wire_type::integer},
                     {type_tag::string, wire_type::string, 12},
                     {type_tag::int16, wire_type::smallint, 0, cells::none}},
         .rows = 4,
         .fetches = {Items{}
                         .append(Items{}
                                     .number(value_tag::int32, 1)
                                     .item(value_tag::string, "a")
                                     .number(value_tag::int16, int16_t{1})
                                     .end_row())
                         .append(Items{}
                                     .item(tag::null)
                                     .item(value_tag::string, "b")
                                     .number(value_tag::int16, int16_t{2})
                                     .end_row())
                         .append(Items{}
                                     .number(value_tag::int32, 3)
                                     .item(tag::no_data)
                                     .number(value_tag::int16, int16_t{3})
                                     .end_row())
                         .append(Items{}
                                     .number(value_tag::int32, 4)
                                     .item(value_tag::string, "d")
                                     .number(value_tag::int16, int16_t{4})
                                     .end_row())
                         .end()
                         .success(),
                     Items{}
                         .append(Items{}
                                     .number(value_tag::int32, 5)
                                     .item(value_tag::string, "e")
                                     .number(value_tag::int16, int16_t{5})
                                     .end_row())
                         .append(Items{}
                                     .number(value_tag::int32, 7)
                                     .item(value_tag::string, "g")
                                     .number(value_tag::int16, int16_t{7})
                                     .end_row())
                         // Last, since the server would be taken back to a failed row that had rows behind it.
                         .append(
                             Items{}.number(value_tag::int32, 6).item(value_tag::string, "f").item(tag::null).end_row())
                         .end()
                         .success()},
         .outcomes = {{worker_result::warning, sqlcode::no_value}, {worker_result::error, sqlcode::no_indicator}}},
        {.name = "rows that straddle packets",
         .columns = {{type_tag::string, wire_type::string, 200},
                     {type_tag::int32, wire_type::integer},
                     {type_tag::varchar, wire_type::varchar, 200, cells::separate}},
         .rows = 4,
         .fetches =
             [] {
                 std::vector<Items> fetches;
                 for (int fetch = 0; fetch < 3; ++fetch) {
                     Items rows;
                     for (int row = 0; row < 4; ++row) {
                         // Runs from 60 in the first row of the first fetch to 60 + 111 + 22 = 193
                         // in the last row of the last, so a text and its terminator fit in 200
                         // bytes and each item fits in a body of 500. The first reply, the
                         // shortest, has 692 bytes of text and so needs more than one packet.
                         const auto length = static_cast<size_t>(60 + 37 * row + 11 * fetch);
                         rows.item(value_tag::string, text(length, static_cast<char>('a' + row)))
                             .number(value_tag::int32, row * 10 + fetch)
                             .item(value_tag::varchar, text(length / 2, static_cast<char>('A' + row)))
                             .end_row();
                     }
                     fetches.push_back(rows.end().success());
                 }
                 return fetches;
             }(),
         .outcomes = {{worker_result::ok, sqlcode::ok},
                      {worker_result::ok, sqlcode::ok},
                      {worker_result::ok, sqlcode::ok}},
         .packet_body_size = 500},
        {.name = "timestamp records, and a column without variables in later rows",
         .columns = {{type_tag::timestamp_record, wire_type::timestamp_record, 0, cells::separate},
                     {type_tag::int32, wire_type::integer, 0, cells::shared, true},
                     {type_tag::string, wire_type::string, 8}},
         .rows = 3,
         .fetches = {Items{}
                         .append(Items{}
                                     .item(value_tag::timestamp_record, text(14, '\x07'))
                                     .number(value_tag::int32, 1)
                                     .item(value_tag::string, "one")
                                     .end_row())
                         .append(Items{}
                                     .item(value_tag::timestamp_record, text(14, '\x08'))
                                     .number(value_tag::int32, 2)
                                     .item(value_tag::string, "two")
                                     .end_row())
                         .append(Items{}
                                     .item(value_tag::timestamp_record, text(14, '\x09'))
                                     .number(value_tag::int32, 3)
                                     .item(value_tag::string, "three")
                                     .end_row())
                         .end()
                         .success()},
         .outcomes = {{worker_result::ok, sqlcode::ok}}},
        {.name = "a column without variables in later rows",
         .columns = {{type_tag::int32, wire_type::integer, 0, cells::shared, true},
                     {type_tag::string, wire_type::string, 8, cells::shared, true},
                     {type_tag::float64, wire_type::double_float}},
         .rows = 3,
         .fetches = {Items{}
                         .append(Items{}
                                     .number(value_tag::int32, 1)
                                     .item(value_tag::string, "one")
                                     .number(value_tag::float64, 1.0)
                                     .end_row())
                         .append(Items{}
                                     .number(value_tag::int32, 2)
                                     .item(value_tag::string, "two")
                                     .number(value_tag::float64, 2.0)
                                     .end_row())
                         .append(Items{}
                                     .number(value_tag::int32, 3)
                                     .item(value_tag::string, "three")
                                     .number(value_tag::float64, 3.0)
                                     .end_row())
                         .end()
                         .success()},
         .outcomes = {{worker_result::ok, sqlcode::ok}}},
        {.name = "row statuses among the rows",
         .columns = {{type_tag::int32, wire_type::integer}, {type_tag::string, wire_type::string, 8}},
         .rows = 4,
         .fetches =
             {Items{}
                  .append(Items{}.number(value_tag::int32, 1).item(value_tag::string, "one").end_row())
                  .append(
                      Items{}.number(value_tag::int32, 2).item(value_tag::string, "two").end_row(row_warning_status))
                  .append(Items{}.number(value_tag::int32, 3).item(value_tag::string, "three").end_row())
                  .append(Items{}.number(value_tag::int32, 4).item(value_tag::string, "four").end_row())
                  .end()
                  .success(),
              Items{}
                  .append(Items{}.number(value_tag::int32, 5).item(value_tag::string, "five").end_row())
                  .append(Items{}.number(value_tag::int32, 6).item(value_tag::string, "six").end_row())
                  .end_row(test::row_not_found)
                  .end()
                  .success()},
         .outcomes = {{worker_result::warning, sqlcode::truncated}, {worker_result::warning, sqlcode::not_found}}},
        {.name = "rows of more columns than most",
         .columns = std::vector<Column>(wide_columns, {type_tag::int32, wire_type::integer}),
         .rows = 3,
         .fetches = {Items{}.append(wide_row(1)).append(wide_row(2)).append(wide_row(3)).end().success()},
         .outcomes = {{worker_result::ok, sqlcode::ok}}},
        {.name = "an end of row whose length byte claims a long value, the last item of its packet",
         .columns = {{type_tag::int32, wire_type::integer}},
         .rows = 3,
         .fetches = {Items{}
                         .append(Items{}.number(value_tag::int32, 1).end_row())
                         .append(Items{}.number(value_tag::int32, 2))
                         .append(Items{test::ByteString{long_item_marker, tag::end_of_row}})
                         .append(Items{}.number(value_tag::int32, 3).end_row())
                         .end()
                         .success()},
         .outcomes = {{worker_result::ok, sqlcode::ok}},
         .packet_body_size = 11},
    };
}

class RowsInPlace : public ::testing::Test {};

TEST_F(RowsInPlace, TakeEveryRowAsTheGeneralReaderDoes) {
    for (const Case& test_case : cases()) {
        SCOPED_TRACE(test_case.name);
        const std::vector<Step> in_place = converse(test_case, true);
        const std::vector<Step> item_by_item = converse(test_case, false);
        // Prepare, open and close are the steps besides the fetches, so a case of two fetches has
        // five. This comes before the steps are indexed, and stops the test when a conversation
        // broke off early.
        ASSERT_EQ(in_place.size(), test_case.fetches.size() + 3);
        for (size_t fetch = 0; fetch < test_case.outcomes.size(); ++fetch) {
            // Steps 0 and 1 are the prepare and the open, so fetch 0 is step 2. Only the run in
            // place is checked against the outcomes; the other run is tied to them by the
            // comparison below.
            EXPECT_EQ(in_place[2 + fetch].result, test_case.outcomes[fetch].result) << "fetch " << fetch;
            EXPECT_EQ(in_place[2 + fetch].code, test_case.outcomes[fetch].code) << "fetch " << fetch;
        }
        for (size_t step = 0; step < in_place.size(); ++step) {
            EXPECT_TRUE(in_place[step] == item_by_item[step]) << "step " << step;
        }
    }
}

// The values themselves, lest both readers go wrong together.
TEST_F(RowsInPlace, StoreNumbersAndTextsWhole) {
    // The second text and its terminator fill their 6 bytes exactly, the first leaves two bytes
    // over, and the last value is a text that is empty but not null.
    const Case test_case{.name = "",
                         .columns = {{type_tag::int64, wire_type::bigint},
                                     {type_tag::string, wire_type::string, 6, cells::separate},
                                     {type_tag::nstring, wire_type::nstring, 6}},
                         .rows = 2,
                         .fetches = {Items{}
                                         .append(Items{}
                                                     .number(value_tag::int64, int64_t{-5})
                                                     .item(value_tag::string, "abc")
                                                     .item(value_tag::nstring, "xy")
                                                     .end_row())
                                         .append(Items{}
                                                     .number(value_tag::int64, int64_t{1} << 50)
                                                     .item(value_tag::string, "hello")
                                                     .item(value_tag::nstring, "")
                                                     .end_row())
                                         .end()
                                         .success()},
                         .outcomes = {{worker_result::ok, sqlcode::ok}}};
    const std::vector<Step> steps = converse(test_case, true);
    ASSERT_EQ(steps.size(), 4U);
    // Step 2 is the fetch. The bigint has two blocks a row and takes 0 to 3; the string, with
    // separate cells, has three a row and takes 4 to 9; the nstring takes 10 to 13.
    const std::vector<std::vector<uint8_t>>& blocks = steps[2].variables;
    // Column by column, and row by row in each: the variable, then its cell or its indicator and length cells.
    ASSERT_EQ(blocks.size(), 14U);
    const auto number = [](const std::vector<uint8_t>& block) {
        int64_t value = 0;
        std::memcpy(&value, block.data(), sizeof value);
        return value;
    };
    const auto cell = [](const std::vector<uint8_t>& block) {
        int32_t value = 0;
        std::memcpy(&value, block.data(), sizeof value);
        return value;
    };
    // Takes the whole block, past any terminator, so that the checks cover the bytes that must
    // stay untouched.
    const auto bytes = [](const std::vector<uint8_t>& block) { return std::string(block.begin(), block.end()); };
    EXPECT_EQ(number(blocks[0]), -5);
    // For a number the shared cell ends as 0, whereas for a text it ends as the length, as the
    // nstring below shows.
    EXPECT_EQ(cell(blocks[1]), 0);
    EXPECT_EQ(number(blocks[2]), int64_t{1} << 50);
    EXPECT_EQ(cell(blocks[3]), 0);
    // The size is given because the literal has a zero in its middle: three bytes of text, the
    // terminator, and two that keep their filling.
    EXPECT_EQ(bytes(blocks[4]), std::string("abc\0\xA5\xA5", 6));
    EXPECT_EQ(cell(blocks[5]), 0);
    EXPECT_EQ(cell(blocks[6]), 3);
    EXPECT_EQ(bytes(blocks[7]), std::string("hello\0", 6));
    EXPECT_EQ(cell(blocks[8]), 0);
    // The length cell counts 5, without the terminator.
    EXPECT_EQ(cell(blocks[9]), 5);
    // The indicator and the length share the cell, and the length is written last.
    EXPECT_EQ(bytes(blocks[10]), std::string("xy\0\xA5\xA5\xA5", 6));
    EXPECT_EQ(cell(blocks[11]), 2);
    // An empty text still gets its terminator. The 0 in its cell fits both an indicator and a
    // length, so only the row before shows which of them was written last.
    EXPECT_EQ(bytes(blocks[12]).front(), '\0');
    EXPECT_EQ(cell(blocks[13]), 0);
    EXPECT_EQ(steps[2].rows_delivered, 2);
}

}  // namespace
}  // namespace qv

// Writes the seeds of the targets whose input is the server's bytes into the corpus folder, as the test peers' own
// encoder sends them: for reply_stream one whole conversation per file under several terms, for app_connect the
// replies that grant those terms, for discovery a server's answers. Run it again when a conversation changes.
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/reply_stream_header.h"
#include "support/wire/channel.h"
#include "support/wire/discovery.h"

namespace {

using namespace qv;
using namespace qv::test;

// Keeps the first packet, the answer to the AppConnect request, apart from the rest: reply_stream makes that answer
// itself.
class Recorder final : public Link {
public:
    Recorder(ByteString& app_connect, ByteString& rest) : app_connect_{app_connect}, rest_{rest} {}
    bool send(const ByteString& packet) override {
        ByteString& bytes = app_connect_.empty() ? app_connect_ : rest_;
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        return true;
    }
    std::optional<ByteString> receive() override { return std::nullopt; }
    void close() override {}

private:
    ByteString& app_connect_;
    ByteString& rest_;
};

void write_file(const std::string& path, const ByteString& bytes) {
    std::ofstream out{path, std::ios::binary};
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr uint32_t statement_id = 7;
constexpr uint32_t cursor_id = 9;

Items row(int32_t number, std::string_view text, std::string_view long_text) {
    return Items{}
        .number(value_tag::int32, number)
        .item(value_tag::string, text)
        .item(value_tag::long_text, long_text)
        .end_row();
}

// Prepare and describe, open, three fetches of a row each, of which the third meets the end, and close. An odd first
// byte of the shape asks for the input description too.
std::vector<Items> conversation(bool with_input) {
    const Items columns = Items{}
                              .number(type_tag::int32, uint16_t{0})
                              .item(tag::text, "n")
                              .number(type_tag::string, 30U, uint16_t{0})
                              .item(tag::text, "s")
                              .number(type_tag::long_text, 0U, uint16_t{0})
                              .item(tag::text, "l");
    return {
        Items{}
            .number(tag::statement_details, uint16_t{0}, uint16_t{0})
            .number(tag::statement_id, statement_id)
            .success()
            .append(columns)
            .end()
            .success()
            .append(with_input ? Items{}.number(type_tag::int32, uint16_t{0}).item(tag::text, "i").end().success()
                               : Items{}),
        Items{}.number(tag::cursor_id, cursor_id).success({{slot::columns, 3}, {slot::open_flags, 0}}),
        row(1, "one", std::string(400, 'x')).end().success(),
        row(2, "two", "short").end().success(),
        Items{}.end().status(row_not_found),
        Items{}.success(),
    };
}

// The choices of a reply_stream input, in the order in which the target takes them. It takes them from the end.
class Shape {
public:
    Shape& flag(bool value) { return byte(value ? 1 : 0); }
    Shape& byte(uint8_t value) {
        taken_.push_back(value);
        return *this;
    }
    // A choice of more than 255 values, which takes two bytes, the higher first.
    Shape& wide(uint16_t value) { return byte(static_cast<uint8_t>(value >> 8)).byte(static_cast<uint8_t>(value)); }

    [[nodiscard]] ByteString bytes() const { return {taken_.rbegin(), taken_.rend()}; }

private:
    ByteString taken_;
};

// The target's list of host types, of which a variable may take any in place of its column's.
namespace host {
enum : uint8_t {
    string = 0,
    fixed_char = 1,
    varchar = 2,
    long_varchar = 3,
    binary = 4,
    integer = 6,
    smallint = 7,
    bigint = 8,
    tinyint = 9,
    bit = 10,
    double_float = 11,
    real = 12,
    decimal = 13,
    date_time = 15,
    nstring = 16,
    fixed_nchar = 17,
    unsigned_int = 20,
    unsigned_bigint = 21,
    unsigned_smallint = 22,
    timestamp_record = 23,
};
}  // namespace host

struct Column {
    uint8_t descriptor;
    uint8_t host_type;
    uint16_t variable_length;
    bool with_cell;
};

// Prepare and describe, open, and fetches of several rows without prefetching, so that rows are read into host
// variables one after the other: first rows of plain values, then rows that the general reader must see to, then the
// end. The open reply grants `open_flags`.
std::vector<Items> row_conversation(const std::vector<Column>& columns, const std::vector<Items>& fetches,
                                    uint32_t open_flags = 0) {
    Items described;
    for (const Column& column : columns) {
        const bool sized = column.descriptor == type_tag::string || column.descriptor == type_tag::varchar ||
                           column.descriptor == type_tag::binary || column.descriptor == type_tag::nstring ||
                           column.descriptor == type_tag::date || column.descriptor == type_tag::long_text;
        if (sized) {
            described.number(column.descriptor, uint32_t{column.variable_length}, uint16_t{1});
        } else if (column.descriptor == type_tag::decimal) {
            described.number(column.descriptor, uint16_t{1}, uint8_t{10}, uint8_t{2});
        } else {
            described.number(column.descriptor, uint16_t{1});
        }
        described.item(tag::text, "c");
    }
    std::vector<Items> replies{
        Items{}
            .number(tag::statement_details, uint16_t{0}, uint16_t{0})
            .number(tag::statement_id, statement_id)
            .success()
            .append(described)
            .end()
            .success(),
        Items{}
            .number(tag::cursor_id, cursor_id)
            .success({{slot::columns, static_cast<uint32_t>(columns.size())}, {slot::open_flags, open_flags}}),
    };
    replies.insert(replies.end(), fetches.begin(), fetches.end());
    replies.push_back(Items{}.success());
    return replies;
}

// A step of the target after the open, without prefetching: a fetch into the host variables, or a move without them
// over so many rows.
struct Step {
    static Step fetch() { return {step_fetch, 0}; }
    static Step move(uint8_t rows) { return {step_move, rows}; }

    // The target's kinds of step, of which a piece of a column is the third.
    static constexpr uint8_t step_fetch = 0;
    static constexpr uint8_t step_move = 2;

    uint8_t kind;
    uint8_t rows;
};

// Rows of `rows` host variables per column, and the steps.
ByteString row_shape(const std::vector<Column>& columns, uint8_t rows, const std::vector<Step>& steps) {
    Shape shape;
    shape.flag(false).byte(rows - 1);
    for (const Column& column : columns) {
        shape.flag(true).byte(column.host_type).wide(column.variable_length).flag(column.with_cell);
    }
    shape.byte(static_cast<uint8_t>(steps.size() - 1));
    for (const Step& step : steps) {
        shape.byte(step.kind).byte(0);
        if (step.kind == Step::step_move) shape.byte(step.rows);
    }
    return shape.bytes();
}

// One fetch for each reply.
ByteString row_shape(const std::vector<Column>& columns, uint8_t rows, size_t fetches) {
    return row_shape(columns, rows, std::vector<Step>(fetches, Step::fetch()));
}

struct Seed {
    const char* name;
    uint8_t packet_size;  // an index, as the target reads it
    bool compression;
    uint16_t piece_size;
    uint8_t shape_fill;
};

// Returns the AppConnect answer, and writes the reply_stream input.
ByteString write_reply_stream(const std::string& path, const Seed& seed, const ByteString& shape,
                              const std::vector<Items>& replies) {
    ByteString app_connect;
    ByteString stream;
    Terms terms;
    constexpr uint16_t sizes[] = {1460, 512, 1460, 4096};
    terms.packet_size = sizes[seed.packet_size];
    if (seed.compression) terms.flags |= Terms::compression;
    {
        Channel channel{std::make_unique<Recorder>(app_connect, stream)};
        channel.agree(terms);
        for (const Items& reply : replies) channel.send(reply);
    }
    const ReplyStreamHeader header{.packet_size = seed.packet_size,
                                   .flags = seed.compression ? ReplyStreamHeader::compression : uint8_t{0},
                                   .piece_size = seed.piece_size};
    std::ofstream out{path, std::ios::binary};
    const uint8_t fixed[] = {3,
                             header.packet_size,
                             header.flags,
                             0,
                             0,
                             static_cast<uint8_t>(header.piece_size),
                             static_cast<uint8_t>(header.piece_size >> 8),
                             static_cast<uint8_t>(shape.size())};
    out.write(reinterpret_cast<const char*>(fixed), sizeof fixed);
    out.write(reinterpret_cast<const char*>(shape.data()), static_cast<std::streamsize>(shape.size()));
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    return app_connect;
}

void write_seed(const std::string& corpus, const Seed& seed) {
    constexpr uint8_t shape_size = 16;
    const ByteString shape(shape_size, seed.shape_fill);
    const ByteString app_connect = write_reply_stream(corpus + "/reply_stream/" + seed.name, seed, shape,
                                                      conversation((seed.shape_fill & 1) != 0));
    write_file(corpus + "/app_connect/" + seed.name, app_connect);
}

// Rows of numbers of each size and of short texts, which are taken straight from the packet, among rows with a null, a
// text cut by the server or too long for its variable, a row status and the end of the rows, which are not.
void write_row_seeds(const std::string& corpus) {
    const std::vector<Column> numbers{
        {type_tag::int32, host::integer, 0, true}, {type_tag::int16, host::smallint, 0, false},
        {type_tag::int64, host::bigint, 0, true},  {type_tag::uint8, host::tinyint, 0, false},
        {type_tag::bit, host::bit, 0, true},       {type_tag::float64, host::double_float, 0, false}};
    const auto number_row = [](int32_t n) {
        return Items{}
            .number(value_tag::int32, n)
            .number(value_tag::int16, static_cast<int16_t>(-n))
            .number(value_tag::int64, int64_t{n} << 40)
            .number(value_tag::uint8, static_cast<uint8_t>(n))
            .number(value_tag::bit, static_cast<uint8_t>(n & 1))
            .number(value_tag::float64, n * 0.5);
    };
    const std::vector<Items> number_fetches{
        Items{}
            .append(number_row(1).end_row())
            .append(number_row(2).end_row())
            .append(number_row(3).end_row())
            .append(number_row(4).end_row())
            .end()
            .success(),
        Items{}
            .append(number_row(5).end_row())
            .append(Items{}
                        .number(value_tag::int32, 6)
                        .number(value_tag::int16, int16_t{6})
                        .item(tag::null)
                        .number(value_tag::uint8, uint8_t{6})
                        .number(value_tag::bit, uint8_t{0})
                        .number(value_tag::float64, 3.0)
                        .end_row())
            .append(number_row(7).end_row({101, "01004"}))
            .end_row(row_not_found)
            .end()
            .success(),
        Items{}.end().status(row_not_found),
    };
    write_reply_stream(corpus + "/reply_stream/rows_of_numbers", {"", 2, false, 4096, 0},
                       row_shape(numbers, 4, number_fetches.size()), row_conversation(numbers, number_fetches));

    const std::vector<Column> texts{
        {type_tag::string, host::string, 40, true},      {type_tag::varchar, host::varchar, 40, false},
        {type_tag::binary, host::binary, 40, true},      {type_tag::nstring, host::nstring, 40, true},
        {type_tag::string, host::fixed_char, 40, false}, {type_tag::float32, host::real, 0, true}};
    const auto text_row = [](size_t length, float number, const Items& first = {}) {
        const std::string text(length, 't');
        return Items{first.bytes().empty() ? Items{}.item(value_tag::string, text) : first}
            .item(value_tag::varchar, text)
            .item(value_tag::binary, text)
            .item(value_tag::nstring, text)
            .item(value_tag::string, text)
            .number(value_tag::float32, number);
    };
    const std::vector<Items> text_fetches{
        Items{}
            .append(text_row(0, 1).end_row())
            .append(text_row(1, 2).end_row())
            .append(text_row(38, 3).end_row())
            .append(text_row(39, 4).end_row())
            .end()
            .success(),
        Items{}
            .append(text_row(40, 5).end_row())
            .append(text_row(39, 6, Items{}.number(tag::full_length, 90U).item(value_tag::string, std::string(39, 'c')))
                        .end_row())
            .append(text_row(2, 7, Items{}.item(value_tag::padded_string, "p")).end_row())
            .append(text_row(20, 8).end_row())
            .end()
            .success(),
        Items{}.append(text_row(5, 9).end_row()).end_row(row_not_found).end().success(),
    };
    // Packets of 512 bytes and arrivals of 100, so that rows straddle packets.
    write_reply_stream(corpus + "/reply_stream/rows_of_texts", {"", 1, false, 100, 0},
                       row_shape(texts, 4, text_fetches.size()), row_conversation(texts, text_fetches));

    const std::vector<Column> others{
        {type_tag::uint32, host::unsigned_int, 0, true},      {type_tag::uint64, host::unsigned_bigint, 0, false},
        {type_tag::uint16, host::unsigned_smallint, 0, true}, {type_tag::date, host::date_time, 20, true},
        {type_tag::long_text, host::long_varchar, 30, true},  {type_tag::decimal, host::decimal, 10, true}};
    const auto other_row = [](uint32_t n) {
        return Items{}
            .number(value_tag::uint32, n)
            .number(value_tag::uint64, uint64_t{n} << 33)
            .number(value_tag::uint16, static_cast<uint16_t>(n))
            .item(value_tag::date, "2026-12-29")
            .item(value_tag::long_text, "short enough")
            .number(value_tag::decimal, uint8_t{10}, uint8_t{2}, n);
    };
    const std::vector<Items> other_fetches{
        Items{}.append(other_row(1).end_row()).append(other_row(2).end_row({100, "02000"})).end().success(),
        Items{}.end().status(row_not_found),
    };
    // Compressed.
    write_reply_stream(corpus + "/reply_stream/rows_of_other_types", {"", 3, true, 4096, 0},
                       row_shape(others, 2, other_fetches.size()), row_conversation(others, other_fetches));

    const std::vector<Column> records{{type_tag::timestamp_record, host::timestamp_record, 0, true},
                                      {type_tag::int32, host::integer, 0, false},
                                      {type_tag::string, host::string, 8, true}};
    const auto record_row = [](int32_t n) {
        return Items{}
            .item(value_tag::timestamp_record, std::string(14, static_cast<char>(n)))
            .number(value_tag::int32, n)
            .item(value_tag::string, "row")
            .end_row();
    };
    const std::vector<Items> record_fetches{
        Items{}.append(record_row(1)).append(record_row(2)).append(record_row(3)).end().success(),
        Items{}.append(record_row(4)).end_row(row_not_found).end().success(),
    };
    write_reply_stream(corpus + "/reply_stream/rows_with_records", {"", 2, false, 4096, 0},
                       row_shape(records, 3, record_fetches.size()), row_conversation(records, record_fetches));

    // More columns than a row usually has, the last one cut short in a row of its own.
    const std::vector<Column> wide(18, Column{type_tag::int32, host::integer, 0, true});
    const auto wide_row = [](int32_t n, size_t columns) {
        Items row;
        for (size_t column = 0; column < columns; ++column) row.number(value_tag::int32, n);
        return row.end_row();
    };
    const std::vector<Items> wide_fetches{
        Items{}.append(wide_row(1, 18)).append(wide_row(2, 18)).append(wide_row(3, 18)).end().success(),
        Items{}.append(wide_row(4, 18)).append(wide_row(5, 17)).end_row(row_not_found).end().success(),
    };
    write_reply_stream(corpus + "/reply_stream/rows_of_many_columns", {"", 2, false, 4096, 0},
                       row_shape(wide, 3, wide_fetches.size()), row_conversation(wide, wide_fetches));
}

// Arrays of four rows, each ending early on a row with rows behind it: one with a NULL into a variable without an
// indicator, behind which the rows end in a row of their own, and one whose own status is an error, behind which the
// reply's tail reports the end. A cursor granted as forward-only keeps the rows that the server passed, and the next
// fetch and a move over several rows take them; a scrollable one takes the server back, whose answer comes next.
void write_passed_row_seeds(const std::string& corpus) {
    const std::vector<Column> columns{{type_tag::int32, host::integer, 0, false},
                                      {type_tag::string, host::string, 20, true}};
    const auto passed_row = [](int32_t n) {
        return Items{}.number(value_tag::int32, n).item(value_tag::string, "row " + std::to_string(n));
    };
    const Items null_then_end_row = Items{}
                                        .append(passed_row(1).end_row())
                                        .append(Items{}.item(tag::null).item(value_tag::string, "null").end_row())
                                        .append(passed_row(3).end_row())
                                        .end_row(row_not_found)
                                        .end()
                                        .success();
    const Status refused{-121, "42501"};
    const auto failed_then_end_in_tail = [&](int32_t first) {
        return Items{}
            .append(passed_row(first).end_row())
            .append(passed_row(first + 1).end_row(refused))
            .append(passed_row(first + 2).end_row())
            .end()
            .status(row_not_found);
    };
    const Items moved_back = Items{}.end().success();

    // The open flag of a cursor that moves forward only.
    constexpr uint32_t forward_only = 0x4000;
    write_reply_stream(corpus + "/reply_stream/forward_only_passed_rows", {"", 2, false, 4096, 0},
                       row_shape(columns, 4, {Step::fetch(), Step::fetch(), Step::fetch(), Step::move(3)}),
                       row_conversation(columns, {null_then_end_row, failed_then_end_in_tail(5)}, forward_only));

    const std::vector<Items> scrolled{null_then_end_row,
                                      moved_back,
                                      failed_then_end_in_tail(3),
                                      moved_back,
                                      Items{}.append(passed_row(5).end_row()).end_row(row_not_found).end().success(),
                                      Items{}.end().status(row_not_found)};
    write_reply_stream(corpus + "/reply_stream/scrollable_moved_back", {"", 2, false, 4096, 0},
                       row_shape(columns, 4, 4), row_conversation(columns, scrolled));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS\n");
        return 2;
    }
    constexpr Seed seeds[] = {
        {"plain", 2, false, 4096, 0x54},
        {"plain_in_pieces", 1, false, 7, 0xA2},
        {"compressed", 3, true, 4096, 0x3C},
        {"with_input", 0, false, 300, 0x55},
    };
    const std::string corpus = argv[1];
    for (const Seed& seed : seeds) write_seed(corpus, seed);
    write_row_seeds(corpus);
    write_passed_row_seeds(corpus);

    const Announcement server{.name = "demo", .port = 2638, .database = "sales", .address = "192.0.2.1"};
    // The discovery target reads its three choices from the end: kind, form and header.
    const auto with_choices = [](ByteString datagram, std::initializer_list<uint8_t> choices) {
        datagram.insert(datagram.end(), choices);
        return datagram;
    };
    write_file(corpus + "/discovery/search_reply", with_choices(search_reply(server), {0, 0, 0}));
    write_file(corpus + "/discovery/listing_reply", with_choices(listing_reply(server), {0, 0, 0}));
    return 0;
}

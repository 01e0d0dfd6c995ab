// One conversation whose every reply comes from the fuzzer, as the bytes of a TCP connection: framed into packets,
// unscrambled and inflated by the stream connection, then read as status, description, rows and pieces of long values
// into host variables of exactly their declared size, so that a write past one is caught.
//
// Each conversation runs twice, with fetched rows taken straight from the packet and with every row read item by item,
// and the two must leave the same trace: the result and codes of each request, every byte of every host variable and
// cell, and how far into the server's bytes the client has read. A difference aborts, so that the fuzzer reports it.
//
// The input: a header, the choices that shape the conversation and its host variables, then the bytes that the server
// sends. The seeds in the corpus are made by make_seeds.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "fuzz/reply_stream_header.h"
#include "request/client_state.h"
#include "request/cursor/fetch.h"
#include "request/cursor/get_data.h"
#include "request/cursor/open_close.h"
#include "request/long_value.h"
#include "request/statement_requests.h"
#include "streams/memory_transport.h"
#include "streams/transport/tcp/packet_framer.h"

namespace qv {
namespace {

struct OfflineClient : a_client_state {
    bool create_transport(const a_conn_parm_set*) override { return false; }
};

OfflineClient& global_client() {
    static OfflineClient* const client = [] {
        auto* made = new OfflineClient;
        std::ignore = made->load_language();
        return made;
    }();
    return *client;
}

constexpr std::array packet_sizes{default_packet_size, uint16_t{512}, uint16_t{1460}, uint16_t{4096}};
constexpr std::array protocol_minors{uint16_t{0}, uint16_t{5}, uint16_t{6}, uint16_t{10}};
constexpr size_t max_columns = 20;
constexpr uint16_t max_rows = 4;
// Fetches, moves and pieces of a column, after the open.
constexpr int max_steps = 4;
constexpr uint32_t max_variable_length = 1000;

// A step after the open: a fetch into the host variables, a piece of a column, or a move without host variables over
// as many rows as the input says. A fetch in a conversation without variables moves over none.
enum class step_kind : uint8_t { fetch, piece, move };

// The host types that a variable may have; a described column keeps its own type unless the input picks another.
constexpr std::array host_types{
    wire_type::string,
    wire_type::fixed_char,
    wire_type::varchar,
    wire_type::long_varchar,
    wire_type::binary,
    wire_type::long_binary,
    wire_type::integer,
    wire_type::smallint,
    wire_type::bigint,
    wire_type::tinyint,
    wire_type::bit,
    wire_type::double_float,
    wire_type::real,
    wire_type::decimal,
    wire_type::numeric,
    wire_type::date_time,
    wire_type::nstring,
    wire_type::fixed_nchar,
    wire_type::nvarchar,
    wire_type::long_nchar,
    wire_type::unsigned_int,
    wire_type::unsigned_bigint,
    wire_type::unsigned_smallint,
    wire_type::timestamp_record,
};

// What one run of a conversation leaves behind, in order.
class Trace {
public:
    template <class T>
    requires std::is_trivially_copyable_v<T>
    void note(const T& value) { note_bytes({reinterpret_cast<const uint8_t*>(&value), sizeof value}); }
    void note_bytes(Bytes bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

    void note_status(worker_result result, const a_request_status& status) {
        note(result);
        note(status.code);
        note(status.state);
        note(status.odbc3_state);
        note(status.odbc2_state);
        const std::string_view arguments = status.argument_block();
        note(arguments.size());
        note_bytes({reinterpret_cast<const uint8_t*>(arguments.data()), arguments.size()});
    }

    bool operator==(const Trace&) const = default;

private:
    std::vector<uint8_t> bytes_;
};

// Hands the server's bytes to the connection whenever the client waits for them: up to the end of the next message,
// since a server answers only what it was asked, in pieces of the chosen size, however they cut the packets.
class ServerBytes {
public:
    ServerBytes(c_strm_sconn& connection, Bytes stream, size_t piece_size)
        : connection_{connection}, input_{stream}, piece_size_{piece_size} {}

    // How many of the bytes have not been handed over yet.
    [[nodiscard]] size_t unsent() const { return input_.remaining() + piece_.remaining(); }

    // False when nothing more will come.
    bool feed() {
        for (bool delivered = false; !ended_;) {
            if (piece_.at_end()) {
                if (delivered || input_.at_end()) return delivered;
                piece_ = ByteReader{input_.bytes(std::min(piece_size_, input_.remaining()))};
            }
            PacketBuffer packet = framer_.next_packet(piece_, connection_.transport().pool());
            if (framer_.fault()) {
                framer_.discard();
                connection_.accept_error(malformed_stream_error);
                ended_ = true;
                return true;
            }
            if (!packet) continue;
            const bool message_end = ends_message(*packet);
            if (!connection_.on_packet(std::move(packet))) ended_ = true;
            if (message_end || ended_) return true;
            delivered = true;
        }
        return false;
    }

private:
    static bool ends_message(const c_strm_buffer& packet) {
        const uint8_t* header = packet.header();
        return strm_pkt_type(header) != packet_type::data || strm_pkt_flags(header).has(packet_flag::end_of_message);
    }

    c_strm_sconn& connection_;
    ByteReader input_;
    ByteReader piece_{{}};
    size_t piece_size_;
    PacketFramer framer_;
    bool ended_ = false;
};

// Each variable and cell has a block of its own, so that ASan sees its exact end.
class HostVariables {
public:
    HostVariables(FuzzedDataProvider& input, std::span<const a_value_type> described, uint16_t rows) {
        const auto count = static_cast<uint32_t>(std::min(described.size(), max_columns));
        if (count == 0 || bind_list_alloc(list_, count, rows) != bind_result::ok) return;
        for (uint32_t index = 0; index < count; ++index) {
            a_bind_item& item = list_.items()[index];
            static_cast<a_value_type&>(item) = described[index];
            if (input.ConsumeBool()) item.type = input.PickValueInArray(host_types);
            item.length = input.ConsumeIntegralInRange<uint32_t>(0, max_variable_length);
            const bool with_cell = input.ConsumeBool();
            for (uint16_t row = 0; row < rows; ++row) bind(item.row(row), size_of(item), with_cell);
        }
    }

    ~HostVariables() {
        for (const auto& block : blocks_) std::free(block.first);
    }

    [[nodiscard]] a_bind_list* list() { return list_.empty() ? nullptr : &list_; }

    void note(Trace& trace) const {
        for (const auto& [block, size] : blocks_) trace.note_bytes({static_cast<const uint8_t*>(block), size});
    }

private:
    static size_t size_of(const a_value_type& type) {
        if (type.type == wire_type::timestamp_record) return timestamp_record_size;
        const uint32_t fixed = fixed_wire_size(type.type);
        return fixed != 0 ? fixed : type.length;
    }

    void bind(a_bind_row& row, size_t size, bool with_cell) {
        row.data = static_cast<uint8_t*>(block(size));
        if (!with_cell) return;
        row.indicator = static_cast<int32_t*>(block(sizeof(int32_t)));
        row.length = row.indicator;
    }

    void* block(size_t size) {
        // malloc(0) may give null, which would look like an unbound variable.
        const size_t allocated = std::max<size_t>(size, 1);
        void* made = std::malloc(allocated);
        if (made == nullptr) std::abort();
        // The two runs compare every byte, so what the client leaves alone must start out the same.
        std::memset(made, untouched_byte, allocated);
        blocks_.emplace_back(made, allocated);
        return made;
    }

    static constexpr uint8_t untouched_byte = 0xA5;

    a_bind_list list_;
    std::vector<std::pair<void*, size_t>> blocks_;
};

// Notes each request's outcome, the host variables that it filled, how far the client has read, what it has sent, and
// where the cursor stands.
class Observer {
public:
    Observer(Trace& trace, const ServerBytes& bytes, const c_strm_sconn& stream, test::MemoryLink& link,
             const a_cursor_state& cursor)
        : trace_{trace}, bytes_{bytes}, stream_{stream}, link_{link}, cursor_{cursor} {}

    worker_result step(worker_result result, const a_request_status& status, const HostVariables* variables = nullptr) {
        trace_.note_status(result, status);
        if (variables != nullptr) variables->note(trace_);
        trace_.note(bytes_.unsent());
        trace_.note(stream_.unread_in_place().size());
        for (const test::Packet& packet : link_.take_sent()) trace_.note_bytes(packet);
        trace_.note(cursor_.position_delta);
        trace_.note(cursor_.rows_received);
        trace_.note(cursor_.flags.bits());
        return result;
    }

    template <class T>
    void note(const T& value) {
        trace_.note(value);
    }

private:
    Trace& trace_;
    const ServerBytes& bytes_;
    const c_strm_sconn& stream_;
    test::MemoryLink& link_;
    const a_cursor_state& cursor_;
};

bool ended(worker_result result) {
    return result == worker_result::connection_lost;
}

// A piece of one column of the current row, into a variable of its own.
worker_result get_piece(c_client_connection& connection, a_cursor_state& cursor, FuzzedDataProvider& input,
                        std::span<const a_value_type> columns, Observer& observer) {
    HostVariables piece{input, columns, 1};
    if (piece.list() == nullptr) return worker_result::ok;
    const auto column = input.ConsumeIntegralInRange<uint16_t>(1, static_cast<uint16_t>(piece.list()->count()));
    a_get_data_request request{.cursor = cursor,
                               .column = column,
                               .offset = input.ConsumeIntegralInRange<uint32_t>(0, max_variable_length),
                               .target = piece.list()->items()[column - 1]};
    a_request_status status{global_client()};
    return observer.step(i_cs_GetData(connection, status, request), status, &piece);
}

// The cursor outlives the connection, as a cursor record does.
void converse(c_client_connection& connection, a_cursor_state& cursor, FuzzedDataProvider& input, Observer& observer) {
    OfflineClient& client = global_client();
    a_statement_handle statement;
    a_prepare_request prepare{.text = "select * from t"};
    a_describe_request describe{.output = true, .input = input.ConsumeBool()};
    a_request_status status{client};
    const worker_result described =
        observer.step(i_cs_PrepareDescribe(connection, status, statement, prepare, describe), status);
    if (ended(described)) return;

    // As the library's callers do, a description is used only when the request succeeded, and before the next one.
    std::vector<a_value_type> columns;
    if (succeeded(described) && describe.list != nullptr) {
        for (const a_bind_item& column : *describe.list) columns.push_back(column);
    }
    const auto rows = input.ConsumeIntegralInRange<uint16_t>(1, max_rows);
    HostVariables variables{input, columns, rows};

    cursor.statement_id = statement.statement_id;
    cursor.client = &client;
    a_open_request open{.cursor = cursor, .name = "c"};
    a_request_status open_status{client};
    if (ended(observer.step(i_cs_Open(connection, open_status, open), open_status)) || !cursor.is_open()) return;

    const int steps = input.ConsumeIntegralInRange(1, max_steps);
    for (int step = 0; step < steps; ++step) {
        const auto kind = static_cast<step_kind>(input.ConsumeIntegralInRange<uint8_t>(0, 2));
        if (kind == step_kind::piece) {
            if (ended(get_piece(connection, cursor, input, columns, observer))) return;
            continue;
        }
        a_bind_list* const list = kind == step_kind::fetch ? variables.list() : nullptr;
        a_fetch_request request{
            .cursor = cursor, .list = list, .fetch_size = input.ConsumeIntegralInRange<uint16_t>(0, 20)};
        request.rows = kind == step_kind::move ? input.ConsumeIntegralInRange<uint16_t>(0, max_rows)
                                               : (list != nullptr ? rows : uint16_t{0});
        request.mode.set(fetch_mode::has_host_variables, list != nullptr);
        a_request_status fetch_status{client};
        const worker_result fetched =
            observer.step(i_cs_Fetch(connection, fetch_status, request), fetch_status, &variables);
        observer.note(request.rows_delivered);
        observer.note(request.detail);
        if (ended(fetched)) return;
    }
    a_request_status close_status{client};
    observer.step(i_cs_Close(connection, close_status, {.cursor = cursor, .name = "c"}), close_status);
}

// One run of the conversation that the input describes; nothing when the input is too short to describe one.
std::optional<Trace> run(Bytes data, bool rows_in_place) {
    OfflineClient& client = global_client();
    ByteReader input{data};
    const ReplyStreamHeader header{.protocol_minor = input.u8(),
                                   .packet_size = input.u8(),
                                   .flags = input.u8(),
                                   .compression_threshold = input.le_u16(),
                                   .piece_size = input.le_u16()};
    const Bytes shape = input.bytes(input.u8());
    if (!input.ok()) return std::nullopt;

    AppConnect terms;
    terms.protocol_minor = protocol_minors[header.protocol_minor % protocol_minors.size()];
    terms.packet_size = packet_sizes[header.packet_size % packet_sizes.size()];
    terms.flags.set(app_connect_flag::compression, (header.flags & ReplyStreamHeader::compression) != 0);
    terms.compression_threshold = header.compression_threshold;

    test::MemoryStreams streams{[&](StrmClientSetup& setup) {
        setup.hooks = presentation_hooks;
        setup.messages = &client.messages;
    }};
    const test::MemoryConnection opened = streams.open();
    // The framer, like that of a TCP connection, expects the AppConnect reply first.
    std::vector<uint8_t> server = test::app_connect_packet(app_connect_encode(terms));
    server.insert(server.end(), input.rest().begin(), input.rest().end());
    ServerBytes bytes{opened.connection, server, std::max<size_t>(header.piece_size, 1)};
    opened.link.on_wait = [&] { return bytes.feed(); };
    Trace trace;
    AppConnect reply;
    if (StrmSendAppConnect(opened.connection, {}, reply) != app_connect_result::ok) return trace;

    a_cursor_state cursor;
    {
        Ref<c_client_connection> connection = i_cs_NewConnection(opened.connection, client, nullptr);
        connection->rows_in_place = rows_in_place;
        FuzzedDataProvider choices{shape.data(), shape.size()};
        Observer observer{trace, bytes, opened.connection, opened.link, cursor};
        converse(*connection, cursor, choices, observer);
        a_request_status status{client};
        i_cs_CloseConnection(*connection, status);
    }
    opened.link.on_wait = {};
    return trace;
}

}  // namespace
}  // namespace qv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<qv::Trace> in_place = qv::run({data, size}, true);
    const std::optional<qv::Trace> item_by_item = qv::run({data, size}, false);
    if (in_place != item_by_item) {
        std::fprintf(stderr, "the rows taken in place differ from those read item by item\n");
        std::abort();
    }
    return 0;
}

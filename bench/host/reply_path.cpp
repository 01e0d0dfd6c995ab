#include "reply_path.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "replay_server.h"
#include "request/client_state.h"
#include "request/cursor/fetch.h"
#include "request/cursor/open_close.h"
#include "request/long_value.h"
#include "request/statement_requests.h"
#include "streams/memory_transport.h"
#include "streams/transport/tcp/packet_framer.h"

namespace qv::bench {
namespace {

struct OfflineClient : a_client_state {
    bool create_transport(const a_conn_parm_set*) override { return false; }
};

// Made once and kept for the life of the process, as the library keeps its own.
OfflineClient& global_client() {
    static OfflineClient* const client = [] {
        auto* made = new OfflineClient;
        std::ignore = made->load_language();
        return made;
    }();
    return *client;
}

// What the library proposes when the connection string sets neither a packet size nor compression.
AppConnect proposal() {
    AppConnect record;
    record.flags.set(app_connect_flag::packet_size_defaulted);
    record.flags.set(app_connect_flag::compression_allowed);
    return record;
}

constexpr std::string_view cursor_name = "rows";
// The length of the text's variable, terminator included.
constexpr uint32_t text_variable_length = text_length + 1;
// The text is the last column of a row.
constexpr uint16_t text_column = row_columns - 1;

}  // namespace

struct ReplyPath::State {
    explicit State(Meter& used_meter) : meter{used_meter} {}

    // Hands the library the whole reply to what it has sent, through a TCP/IP connection's framing.
    bool answer() {
        const bool metered = meter.running();
        meter.pause();
        for (test::Packet& packet : opened.link.take_sent()) server.take(std::move(packet));
        if (!server.answer(reply)) return fail("the replaying server found no answer");
        if (metered) meter.resume();
        return deliver();
    }

    bool deliver() {
        ByteReader input{reply};
        bool delivered = false;
        while (PacketBuffer packet = framer.next_packet(input, opened.connection.transport().pool())) {
            delivered = true;
            if (!opened.connection.on_packet(std::move(packet))) return fail("the stream connection ended");
        }
        if (framer.fault()) return fail("framing the reply: " + framer.fault()->detail());
        return delivered;
    }

    bool fail(std::string why) {
        if (failure.empty()) failure = std::move(why);
        return false;
    }

    // As the SQLDA of the rows measure binds its variables: each with a cell for its indicator and, for the text,
    // its length.
    bool bind() {
        if (bind_list_alloc(list, row_columns, rows_per_fetch) != bind_result::ok) return fail("binding the rows");
        const std::array<a_value_type, row_columns> types{
            a_value_type{.type = wire_type::integer},
            a_value_type{.type = wire_type::double_float},
            a_value_type{.type = wire_type::string, .length = text_variable_length},
        };
        for (uint16_t column = 0; column < row_columns; ++column) {
            a_bind_item& item = list.items()[column];
            static_cast<a_value_type&>(item) = types[column];
            for (uint16_t row = 0; row < rows_per_fetch; ++row) {
                FetchedRow& fetched = rows[row];
                int32_t* cell = &cells[size_t{row} * row_columns + column];
                uint8_t* const data[] = {reinterpret_cast<uint8_t*>(&fetched.number),
                                         reinterpret_cast<uint8_t*>(&fetched.real),
                                         reinterpret_cast<uint8_t*>(fetched.text)};
                item.row(row) = {
                    .data = data[column], .indicator = cell, .length = column == text_column ? cell : nullptr};
            }
        }
        return true;
    }

    bool connect() {
        opened.link.on_wait = [this] { return answer(); };
        AppConnect reply_terms;
        if (StrmSendAppConnect(opened.connection, proposal(), reply_terms) != app_connect_result::ok)
            return fail("agreeing on the terms");
        connection = i_cs_NewConnection(opened.connection, global_client(), nullptr);
        if (!connection) return fail("making the client connection");

        a_statement_handle statement;
        a_prepare_request prepare{.text = rows_text};
        a_request_status prepare_status{global_client()};
        if (i_cs_Prepare(*connection, prepare_status, statement, prepare) != worker_result::ok)
            return fail("preparing the rows statement");
        cursor.statement_id = statement.statement_id;
        cursor.client = &global_client();
        a_open_request open{.cursor = cursor, .name = cursor_name.data()};
        a_request_status open_status{global_client()};
        if (i_cs_Open(*connection, open_status, open) != worker_result::ok || !cursor.is_open())
            return fail("opening the rows cursor");
        return bind();
    }

    // Every row as the reader must have left it: its values, the text terminated, the cells of the numbers without an
    // indicator and that of the text with its length.
    bool check_rows() {
        std::string text(text_length, ' ');
        for (int32_t number = 1; number <= rows_per_fetch; ++number) {
            const FetchedRow& row = rows[number - 1];
            std::memset(text.data(), row_letter(number), text.size());
            const int32_t* cell = &cells[size_t(number - 1) * row_columns];
            const bool values_right = row.number == number && row.real == number * 0.5 &&
                                      std::string_view{row.text, text_length} == text && row.text[text_length] == '\0';
            if (!values_right || cell[0] != 0 || cell[1] != 0 || cell[text_column] != static_cast<int32_t>(text_length))
                return fail("checking the fetched rows, at row " + std::to_string(number));
        }
        return true;
    }

    Meter& meter;
    test::MemoryStreams streams{[](StrmClientSetup& setup) {
        setup.hooks = presentation_hooks;
        setup.messages = &global_client().messages;
    }};
    test::MemoryConnection opened = streams.open();
    ReplayServer server;
    std::vector<uint8_t> reply;
    PacketFramer framer;
    Ref<c_client_connection> connection;
    // The cursor's slots may point at the items, so the list goes last.
    a_bind_list list;
    a_cursor_state cursor;
    std::vector<FetchedRow> rows = std::vector<FetchedRow>(rows_per_fetch);
    std::vector<int32_t> cells = std::vector<int32_t>(size_t{rows_per_fetch} * row_columns);
    std::string failure;
};

ReplyPath::ReplyPath(Meter& meter) : state_{std::make_unique<State>(meter)} {
    std::ignore = state_->connect();
}

ReplyPath::~ReplyPath() {
    if (state_->connection) {
        a_request_status status{global_client()};
        if (state_->cursor.is_open())
            std::ignore =
                i_cs_Close(*state_->connection, status, {.cursor = state_->cursor, .name = cursor_name.data()});
        i_cs_CloseConnection(*state_->connection, status);
        state_->connection = {};
    }
    state_->opened.link.on_wait = {};
}

const std::string& ReplyPath::failure() const {
    return state_->failure;
}

bool ReplyPath::fetch(uint32_t count) {
    State& state = *state_;
    if (!state.failure.empty()) return false;
    std::ranges::fill(state.rows, FetchedRow{});
    for (uint32_t fetch = 0; fetch < count; ++fetch) {
        // The application's indicators start each cell, as its binding sets them before every fetch.
        std::ranges::fill(state.cells, 0);
        a_request_status status{global_client()};
        a_fetch_request request{.cursor = state.cursor, .list = &state.list, .rows = rows_per_fetch};
        request.mode.set(fetch_mode::no_prefetch);
        request.mode.set(fetch_mode::has_host_variables);
        state.meter.resume();
        const worker_result result = i_cs_Fetch(*state.connection, status, request);
        state.meter.pause();
        if (result != worker_result::ok || request.rows_delivered != rows_per_fetch)
            return state.fail("fetching the rows");
    }
    return state.check_rows();
}

}  // namespace qv::bench

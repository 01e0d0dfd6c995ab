/*
 * Times the client library against a floor doing comparable work, and reports one result for each
 * measure. run_measures checks the names, builds one Measures object and runs the chosen steps on
 * it. A socket measure sends a request through the library, takes the bytes that the replayer
 * captured, picks the quickest floor to send them again, and lets interleave time both sides by
 * turns. The shared-memory floor exchanges events with a partner process, while many_objects and
 * memory compare the library with itself under a lighter load. A failed check ends the process
 * through give_up.
 */
#include "measures.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "floors.h"
#include "heap_use.h"
#include "host_area.h"
#include "partner.h"
#include "qvlib.h"
#include "replay_peer.h"
#include "support/wire/tags.h"

namespace qv::bench {
namespace {

namespace request = test::request;

constexpr int round_trips = 1000;
// Counted in fetches, not rows; the division drops a remainder, so bulk_fetch multiplies back to
// get the rows it really fetched.
constexpr uint32_t fetches = 1'000'000 / rows_per_fetch;
constexpr uint32_t few_fetches = 10'000 / rows_per_fetch;
constexpr uint32_t pieces = long_value_size / piece_size;
constexpr uint32_t long_header_size = 12;
constexpr int16_t long_sqllen = INT16_MAX;
// The SQLCODE that long_value expects after every piece, the last included, since the replayer
// gives each get data request the same reply.
constexpr uint16_t more_follows = 101;
constexpr double kilobyte = 1024;
// Each way of receiving is timed so many times before a floor keeps the quickest.
constexpr int floor_trials = 3;
constexpr int many_sqlcas = 1000;
constexpr int many_statements = 10'000;
constexpr int many_cursors = 1000;
constexpr int cached_fetches = 100'000;
// As many rows as a prefetch may bring, so that most fetches find their row waiting.
constexpr const char* cached_prefetch = "PrefetchRows=1000";

// The most that each measure's ratio may be.
namespace target {
constexpr double tcp_round_trip = 1.25;
constexpr double shm_round_trip = 1.25;
constexpr double bulk_fetch = 1.2;
constexpr double long_value = 1.2;
constexpr double many_objects = 1.5;
// Here the ratio is between two peaks of the library itself, after many fetches and after few.
constexpr double memory = 1.1;
}  // namespace target

using Clock = std::chrono::steady_clock;

template <class Work>
double milliseconds(Work&& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Stops the run: a measure whose calls fail measures nothing.
[[noreturn]] void give_up(const char* what, int32_t code = 0) {
    std::fprintf(stderr, "qvbench: %s failed (SQLCODE %d)\n", what, code);
    std::fflush(stderr);
    // Ends the process without unwinding the stack, so no destructor of a client, floor or peer
    // runs and no server thread is joined.
    ExitProcess(1);
}

// An SQLCA of its own, initialised, and connected when given a connection string.
class Client {
public:
    explicit Client(const std::string& connection_string = {}) {
        // A failure ends the process here, so the destructor only meets an SQLCA that db_init has
        // accepted.
        if (db_init(&sqlca) != 1 || sqlca.sqlcode != 0) give_up("db_init", sqlca.sqlcode);
        if (!connection_string.empty() && !db_string_connect(&sqlca, connection_string.c_str()))
            give_up("db_string_connect", sqlca.sqlcode);
    }
    // The destructor hands the SQLCA to db_fini, so a copy would finish the same one twice.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() { db_fini(&sqlca); }

    operator SQLCA*() { return &sqlca; }

    // Compares for equality, so a warning counts as a failure too unless the caller names its
    // code, as long_value does.
    void expect(const char* what, int32_t code = 0) const {
        if (sqlca.sqlcode != code) give_up(what, sqlca.sqlcode);
    }

    uint16_t prepare(const char* text) {
        uint16_t statement = 0;
        dbpp_prepare_describe(&sqlca, nullptr, nullptr, &statement, text, nullptr, nullptr, 0, 0);
        expect("dbpp_prepare_describe");
        return statement;
    }

    // Prepares the text anew at each call and passes the statement by number, so the cursor name
    // must be free: callers close the cursor before they open it again.
    void open(const char* cursor, const char* text) {
        const uint16_t statement = prepare(text);
        dbpp_open(&sqlca, cursor, nullptr, nullptr, &statement, nullptr, 0, 0, 0);
        expect("dbpp_open");
    }

    SQLCA sqlca{};
};

std::string tcp_connection(uint16_t port) {
    return "UID=u;PWD=p;ENG=bench;IgnoreCache=YES;LINKS=tcpip(Host=127.0.0.1;Port=" + std::to_string(port) +
           ";DoBroadcast=NONE;Verify=NO)";
}

std::string upper_case(std::string text) {
    // The parameter is unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The rows as the host variables take them: integer, double, text with its terminator.
HostArea rows_area() {
    return HostArea{{{QV_TYPE_INT32, 4, 4}, {QV_TYPE_DOUBLE, 8, 8}, {QV_TYPE_TEXT, text_length + 1, text_length + 1}},
                    rows_per_fetch};
}

// The last row of every fetch is the same; a wrong one ends the run.
void check_last_row(HostArea& area) {
    // Variables are numbered row by row, so this is the first one of the last row: 10 rows of 3
    // columns would give 27, with the double at 28 and the text at 29.
    const uint32_t last = (rows_per_fetch - 1) * row_columns;
    int32_t number = 0;
    double real = 0;
    std::memcpy(&number, area.data(last), sizeof number);
    std::memcpy(&real, area.data(last + 1), sizeof real);
    const std::string text{reinterpret_cast<const char*>(area.data(last + 2))};
    // Must agree with row_items in replies.cpp, which numbers rows from 1, halves the number for
    // the double and fills the text with the row's letter. Changing one side alone ends every run
    // that fetches rows.
    if (number != rows_per_fetch || real != rows_per_fetch * 0.5 ||
        text != std::string(text_length, row_letter(rows_per_fetch)) || area.indicator(last) != 0)
        give_up("checking the fetched rows");
}

// The floor that receives in the quickest way, and how that way compared with the first in the list.
struct ChosenFloor {
    std::unique_ptr<SocketFloor> floor;
    std::string note;
};

// A floor for each way of receiving, each warmed up once, then timed by turns a few times, each turn starting with
// another; the quickest is kept.
template <class Work>
ChosenFloor quickest_floor(uint16_t port, size_t value_buffer_size, Work&& work) {
    // The work is called with a floor and must be repeatable, as each floor runs it once untimed
    // and then floor_trials times.
    std::vector<std::unique_ptr<SocketFloor>> floors;
    for (const ReceiveWay& way : receive_ways) {
        floors.push_back(std::make_unique<SocketFloor>(port, way, value_buffer_size));
        if (!floors.back()->connected()) give_up("connecting a floor");
        work(*floors.back());
    }
    // Starts at infinity, so that the first timed trial always replaces it.
    std::vector<double> quickest(floors.size(), std::numeric_limits<double>::infinity());
    for (int trial = 0; trial < floor_trials; ++trial) {
        for (size_t turn = 0; turn < floors.size(); ++turn) {
            // Rotates the order: with three ways, trial 0 runs 0, 1, 2 and trial 1 runs 1, 2, 0,
            // so that no way always goes first.
            const size_t index = (turn + trial) % floors.size();
            quickest[index] = std::min(quickest[index], milliseconds([&] { work(*floors[index]); }));
        }
    }
    const size_t chosen = std::ranges::min_element(quickest) - quickest.begin();
    char note[120];
    // The ratio is the first way's best time over the chosen one's: 30 ms against 20 ms prints
    // 1.50. When the first way wins, the note names it twice with 1.00.
    std::snprintf(note, sizeof note, "floor: %s; %s took %.2f times as long", receive_ways[chosen].name().c_str(),
                  receive_ways[0].name().c_str(), quickest[0] / quickest[chosen]);
    // Only the chosen floor is moved out; the others are destroyed on return, and their
    // connections do not stay around for the timed runs.
    return {std::move(floors[chosen]), note};
}

class Measures {
public:
    // Keeps a reference to the report function, not a copy, so the function must outlive this
    // object.
    Measures(int runs, const std::function<void(const Result&)>& report) : runs_{runs}, report_{report} {}

    void round_trips_over_tcp();
    void round_trips_over_shared_memory();
    void bulk_fetch();
    void long_value();
    void many_objects();
    void memory();

private:
    // The library first, so that its requests are there for the floor, then both by turns, each first every other
    // time.
    template <class Library, class Floor>
    Result interleave(const char* name, double most, Library&& library, Floor&& floor) {
        Result result{name, "ms", most, {}, {}};
        // These two calls are not timed. With the loop below, library and floor get one sample
        // each per run, in the order library, floor, then floor, library.
        library();
        floor();
        for (int run = 0; run < runs_; ++run) {
            if (run % 2 == 0) result.library.push_back(milliseconds(library));
            result.floor.push_back(milliseconds(floor));
            if (run % 2 != 0) result.library.push_back(milliseconds(library));
        }
        return result;
    }

    // Returns the last request of that kind. The library must have sent one before, and an empty
    // result ends the run, since a floor would otherwise have nothing to send.
    [[nodiscard]] ByteString captured(uint8_t kind) {
        ByteString bytes = peer_.replayer().captured(kind);
        if (bytes.empty()) give_up("capturing the library's request");
        return bytes;
    }

    // One fetch after another of the rows cursor, each of rows_per_fetch rows.
    static void fetch_rows(Client& client, HostArea& area, uint32_t count) {
        for (uint32_t fetch = 0; fetch < count; ++fetch) {
            // Every fetch writes over the same area, so the check after the loop sees the last
            // fetch only; the row count is checked each time.
            dbpp_fetch_array(client, "rows", QV_FETCH_RELATIVE, 1, area, 0, QV_FETCH_NO_PREFETCH, rows_per_fetch);
            client.expect("dbpp_fetch_array");
            if (client.sqlca.sqlerrd[QV_DETAIL_ROW_COUNT] != rows_per_fetch) give_up("counting the fetched rows");
        }
        check_last_row(area);
    }

    int runs_;
    const std::function<void(const Result&)>& report_;
    // The peer is declared before the client because the client's connection string needs its
    // port. Destruction runs the other way: the client finishes first, and then the peer can join
    // the threads that served it.
    ReplayPeer peer_;
    Client client_{tcp_connection(peer_.port())};
};

void Measures::round_trips_over_tcp() {
    const auto library = [&] {
        for (int trip = 0; trip < round_trips; ++trip) {
            db_ping_server(client_, 0, nullptr, nullptr);
            client_.expect("db_ping_server");
        }
    };
    // One ping ahead of the timing, so that the replayer has a request to hand over. The warm-up
    // inside interleave would come too late, as quickest_floor already sends these bytes.
    db_ping_server(client_, 0, nullptr, nullptr);
    const ByteString ping = captured(request::ping);
    const auto trips = [&](SocketFloor& floor) {
        for (int trip = 0; trip < round_trips; ++trip)
            if (!floor.exchange(ping)) give_up("the TCP/IP floor");
    };
    const ChosenFloor floor = quickest_floor(peer_.port(), 0, trips);
    Result result = interleave("tcp_round_trip", target::tcp_round_trip, library, [&] { trips(*floor.floor); });
    result.note = floor.note;
    report_(result);
}

void Measures::round_trips_over_shared_memory() {
    // The process id keeps the names of events and port apart when two benches run at once.
    const std::string name = "qvbench" + std::to_string(GetCurrentProcessId());
    const Partner partner{name};
    // The partner publishes the port before it reports ready, so neither the client nor the floor
    // may connect before this check.
    if (!partner.ready()) give_up("starting the shared-memory partner");
    Client client{"UID=u;PWD=p;IgnoreCache=YES;ENG=" + upper_case(name)};
    EventFloor floor{name};
    report_(interleave(
        "shm_round_trip", target::shm_round_trip,
        [&] {
            for (int trip = 0; trip < round_trips; ++trip) {
                db_ping_server(client, 0, nullptr, nullptr);
                client.expect("db_ping_server over shared memory");
            }
        },
        [&] {
            for (int trip = 0; trip < round_trips; ++trip)
                if (!floor.exchange()) give_up("the event floor");
        }));
}

void Measures::bulk_fetch() {
    HostArea area = rows_area();
    // The cursor stays open through all runs. It does not run out of rows, because the replayer
    // answers every such fetch with the same ones.
    client_.open("rows", rows_text);
    const auto library = [&] { fetch_rows(client_, area, fetches); };
    // An untimed pass that makes the library send the fetch request which the floors repeat.
    library();
    const ByteString fetch = captured(request::fetch);
    const auto exchanges = [&](SocketFloor& floor) {
        for (uint32_t trip = 0; trip < fetches; ++trip)
            if (!floor.exchange(fetch)) give_up("the TCP/IP floor");
    };
    const ChosenFloor floor = quickest_floor(peer_.port(), 0, exchanges);
    Result result = interleave("bulk_fetch", target::bulk_fetch, library, [&] { exchanges(*floor.floor); });
    // Lets the report work out nanoseconds a row; the samples themselves are for a whole run.
    result.rows = fetches * rows_per_fetch;
    result.note = floor.note;
    report_(result);
    dbpp_close(client_, "rows");
}

void Measures::long_value() {
    // The variable holds a header and then the bytes of one piece. Its sqllen is a constant that
    // does not follow piece_size, so the size is written to the start of the header below.
    HostArea piece{{{QV_TYPE_LONG_BINARY, long_header_size + piece_size, long_sqllen}}, 1};
    std::memcpy(piece.data(0), &piece_size, sizeof piece_size);
    client_.open("long", long_text);
    // Moves to the first row without host variables; the value is then read piece by piece from
    // its column 1.
    dbpp_fetch(client_, "long", QV_FETCH_RELATIVE, 1, nullptr, 0, 0);
    client_.expect("dbpp_fetch");
    const auto library = [&] {
        for (uint32_t index = 0; index < pieces; ++index) {
            // Piece 2 starts at byte 2 * piece_size. Each pass begins again at offset 0, so the
            // work can be repeated without another fetch.
            dbpp_get_data(client_, "long", 1, index * piece_size, piece, 0);
            client_.expect("dbpp_get_data", more_follows);
        }
    };
    library();
    const ByteString get_data = captured(request::get_data);
    const auto exchanges = [&](SocketFloor& floor) {
        // Sends the same captured request for every piece. Its offset does not matter, since the
        // replayer picks the reply by the tag alone.
        for (uint32_t trip = 0; trip < pieces; ++trip) {
            if (!floor.exchange(get_data)) give_up("the TCP/IP floor");
            // The floor must also have copied the whole piece out, or it would be timed for less
            // work than the library does.
            if (floor.value().size() != piece_size) give_up("copying the piece");
        }
    };
    const ChosenFloor floor = quickest_floor(peer_.port(), piece_size, exchanges);
    Result result = interleave("long_value", target::long_value, library, [&] { exchanges(*floor.floor); });
    result.note = floor.note;
    report_(result);
    dbpp_close(client_, "long");
}

// Fetches of one row that the prefetch has brought already, on a connection of one SQLCA, statement and cursor, and
// on one among many of each. Both connections refill their caches alike.
void Measures::many_objects() {
    const std::string connection = tcp_connection(peer_.port()) + ";" + cached_prefetch;
    Client one{connection};
    Client many{connection};
    std::vector<std::unique_ptr<Client>> others;
    // Starts at 1 because `many` is itself one of the many_sqlcas. The rest are initialised but
    // not connected, and the vector keeps them alive until the measure ends.
    for (int count = 1; count < many_sqlcas; ++count) others.push_back(std::make_unique<Client>());
    std::vector<uint16_t> statements;
    for (int count = 0; count < many_statements; ++count) statements.push_back(many.prepare(few_text));
    for (int count = 0; count < many_cursors; ++count) {
        const std::string name = "c" + std::to_string(count);
        // Spreads the cursors evenly over the statements: with 10,000 statements and 1,000
        // cursors, cursor 3 takes statement 30. The vector is complete by now, so the address
        // passed stays valid during the call.
        dbpp_declare(many, name.c_str(), nullptr, nullptr, &statements[count * many_statements / many_cursors], 0);
        many.expect("dbpp_declare");
    }
    const uint16_t statement = one.prepare(few_text);
    dbpp_declare(one, "c0", nullptr, nullptr, &statement, 0);
    one.expect("dbpp_declare");

    HostArea row{{{QV_TYPE_INT32, 4, 4}}, 1};
    // Both connections declared a cursor c0, so the same work serves either. It closes the cursor
    // at the end, so that the next run can open it again.
    const auto fetch_from = [&](Client& client) {
        const char* cursor = "c0";
        dbpp_open(client, cursor, nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
        client.expect("dbpp_open");
        for (int fetch = 0; fetch < cached_fetches; ++fetch) {
            // Passes no QV_FETCH_NO_PREFETCH, unlike fetch_rows, so that rows may come from the
            // cache.
            dbpp_fetch(client, cursor, QV_FETCH_RELATIVE, 1, row, 0, 0);
            client.expect("dbpp_fetch");
        }
        int32_t number = 0;
        std::memcpy(&number, row.data(0), sizeof number);
        if (number != few_number) give_up("checking the cached rows");
        dbpp_close(client, cursor);
        client.expect("dbpp_close");
    };
    report_(interleave(
        "many_objects", target::many_objects, [&] { fetch_from(many); }, [&] { fetch_from(one); }));
}

// The peak of what the heaps hold, looked at after every fetch.
void Measures::memory() {
    Client client{tcp_connection(peer_.port())};
    HostArea area = rows_area();
    // Opens and closes the cursor itself, so each call starts alike. The peak begins with the heap
    // just after the open and is looked at again after each single fetch, outside any timing.
    const auto peak_while_fetching = [&](uint32_t count) {
        client.open("rows", rows_text);
        size_t peak = heap_bytes_in_use();
        for (uint32_t fetch = 0; fetch < count; ++fetch) {
            fetch_rows(client, area, 1);
            peak = std::max(peak, heap_bytes_in_use());
        }
        dbpp_close(client, "rows");
        client.expect("dbpp_close");
        return static_cast<double>(peak) / kilobyte;
    };
    // The result is dropped: what the library allocates once and then keeps is in place before the
    // first counted peak.
    peak_while_fetching(few_fetches);
    Result result{"memory", "KiB", target::memory, {}, {}};
    for (int run = 0; run < runs_; ++run) {
        // The same work with more and with fewer fetches, so a ratio near 1 means that the peak
        // does not grow with the rows fetched.
        result.library.push_back(peak_while_fetching(fetches));
        result.floor.push_back(peak_while_fetching(few_fetches));
    }
    report_(result);
}

}  // namespace

bool run_measures(int runs, const std::vector<std::string>& names, const std::function<void(const Result&)>& report) {
    using Step = void (Measures::*)();
    static constexpr std::pair<const char*, Step> steps[] = {
        {"tcp_round_trip", &Measures::round_trips_over_tcp},
        {"shm_round_trip", &Measures::round_trips_over_shared_memory},
        {"bulk_fetch", &Measures::bulk_fetch},
        {"long_value", &Measures::long_value},
        {"many_objects", &Measures::many_objects},
        {"memory", &Measures::memory},
    };
    // All names are checked before anything starts, so one misspelt name stops the run before a
    // server or connection exists.
    for (const std::string& name : names) {
        if (std::ranges::none_of(steps, [&](const auto& step) { return name == step.first; })) {
            std::fprintf(stderr, "qvbench: no measure is called %s\n", name.c_str());
            return false;
        }
    }
    Measures measures{runs, report};
    // Runs in the order of the table, not of the names, and a name given twice still runs once.
    for (const auto& [name, step] : steps) {
        if (names.empty() || std::ranges::find(names, name) != names.end()) (measures.*step)();
    }
    return true;
}

}  // namespace qv::bench

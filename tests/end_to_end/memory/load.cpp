#include "end_to_end/memory/load.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "bench/heap_use.h"
#include "end_to_end/statements/calls.h"

namespace qv::test {
namespace {

int64_t live_handles() {
    const CheckedState* state = dll_checked_state();
    return state != nullptr ? state->live_handles.load() : 0;
}

// The callback has no context of its own, and every client does the same work in it.
std::atomic<int64_t> callback_work_ms = 0;

void work_while_waiting(SQLCA* /*sqlca*/) {
    std::this_thread::sleep_for(std::chrono::milliseconds{callback_work_ms.load()});
}

class LoadedClient {
public:
    LoadedClient(const LoadShape& shape, int seed) : shape_{shape}, random_{static_cast<uint32_t>(seed)} {
        if (shape.callback_work.count() == 0) return;
        callback_work_ms = shape.callback_work.count();
        db_register_a_callback(client, QV_CALLBACK_WAITING, reinterpret_cast<a_callback>(&work_while_waiting));
    }

    // Empty, or what went wrong.
    std::string load() {
        const Clock::time_point end = Clock::now() + shape_.load_time;
        for (int round = 0; shape_.rounds != 0 ? round < shape_.rounds : Clock::now() < end; ++round) {
            if (std::string failure = long_value(); !failure.empty()) return failure;
            if (std::string failure = array_of_rows(); !failure.empty()) return failure;
        }
        return "";
    }

    Client client;

private:
    std::string long_value() {
        const int32_t length = std::uniform_int_distribution<int32_t>{1, shape_.longest_value - 3}(random_);
        Variables value{QV_TYPE_LONG_TEXT, shape_.longest_value};
        const std::string query = "SELECT printf('%.*c', " + std::to_string(length) + ", 'x') || 'end'";
        if (execute_once(client, query, nullptr, value) != 0) return "long value: " + client.message();
        const std::string got = value[0].bytes();
        if (got.size() != static_cast<size_t>(length) + 3 || !got.ends_with("xend")) return "long value's bytes";
        return "";
    }

    std::string array_of_rows() {
        const std::string query = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                  std::to_string(shape_.array_rows) + ") SELECT i, printf('%40d', i) FROM n";
        const uint16_t statement = prepare(client, query);
        if (open(client, "rows", statement) != 0) return "open: " + client.message();
        HostVariables rows;
        for (int row = 0; row < shape_.array_rows; ++row) {
            rows.add(QV_TYPE_INT32);
            rows.add(QV_TYPE_TEXT, 41);
        }
        if (fetch(client, "rows", rows, 1, shape_.array_rows) != 0) return "fetch: " + client.message();
        if (rows[2 * (shape_.array_rows - 1)].number<int32_t>() != shape_.array_rows) return "the last row";
        if (close(client, "rows") != 0) return "close: " + client.message();
        dbpp_dropstmt(client, nullptr, nullptr, &statement);
        return client.code() == 0 ? "" : "drop: " + client.message();
    }

    const LoadShape& shape_;
    std::mt19937 random_;
};

class CyclesOfLoad {
public:
    CyclesOfLoad(const TestServer& server, const LoadShape& shape) : server_{server}, shape_{shape} {}

    LoadLevels run() {
        LoadLevels levels{.before_init = heap_level()};
        for (int client = 0; client < shape_.clients; ++client) {
            clients_.push_back(std::make_unique<LoadedClient>(shape_, client));
        }
        levels.before_connect = heap_level();
        for (int cycle = 0; cycle < shape_.cycles && !testing::Test::HasFailure(); ++cycle) {
            levels.cycles.push_back(run_cycle(cycle == 0));
        }
        // The first client checks the DLL's blocks and handles once it ends, so it ends last.
        while (!clients_.empty()) clients_.pop_back();
        levels.after_fini = heap_level();
        return levels;
    }

private:
    CycleLevels run_cycle(bool first) {
        CycleLevels levels;
        connect_all(first);
        levels.idle_before_load = heap_level();
        on_every_client([](LoadedClient& loaded) { return loaded.load(); });
        levels.idle_after_load = heap_level();
        on_every_client([](LoadedClient& loaded) {
            db_string_disconnect(loaded.client, nullptr);
            return std::string{};
        });
        await_destruction();
        levels.after_disconnect = heap_level();
        return levels;
    }

    // The first client connects before the others, so that the handles of a connection can be told apart from those
    // that the streams client holds without any.
    void connect_all(bool count_handles) {
        const auto connect = [&](LoadedClient& loaded) -> std::string {
            return loaded.client.connect(server_.connection_string()) == 0 ? "" : loaded.client.message();
        };
        LoadedClient& first = *clients_.front();
        EXPECT_EQ(connect(first), "");
        const int64_t with_one = live_handles();
        on_every_client([&](LoadedClient& loaded) { return &loaded == &first ? "" : connect(loaded); });
        if (!count_handles || shape_.clients < 2) return;
        const int64_t per_connection = (live_handles() - with_one) / (shape_.clients - 1);
        handles_without_connections_ = with_one - per_connection;
    }

    // The controller's thread destroys a disconnected connection at its next poll, which gives back its handles. The
    // release DLL counts none, so there a pause stands in.
    void await_destruction() const {
        if (dll_checked_state() == nullptr) return std::this_thread::sleep_for(std::chrono::seconds{3});
        const Clock::time_point give_up = Clock::now() + std::chrono::seconds{30};
        while (live_handles() > handles_without_connections_ && Clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds{10});
        }
        EXPECT_EQ(live_handles(), handles_without_connections_) << "connections left after their disconnect";
    }

    // Runs `work` on a thread for each client, and fails the test with what each one reports.
    void on_every_client(const std::function<std::string(LoadedClient&)>& work) {
        std::vector<std::string> failures(clients_.size());
        {
            std::vector<std::jthread> threads;
            for (size_t client = 0; client < clients_.size(); ++client) {
                threads.emplace_back([&, client] { failures[client] = work(*clients_[client]); });
            }
        }
        for (size_t client = 0; client < clients_.size(); ++client) EXPECT_EQ(failures[client], "") << client;
    }

    const TestServer& server_;
    const LoadShape& shape_;
    std::vector<std::unique_ptr<LoadedClient>> clients_;
    int64_t handles_without_connections_ = 0;
};

}  // namespace

int64_t heap_level() {
    if (const CheckedState* state = dll_checked_state()) return state->live_bytes;
    return static_cast<int64_t>(bench::heap_bytes_in_use());
}

LoadLevels run_cycles(const TestServer& server, const LoadShape& shape) {
    return CyclesOfLoad{server, shape}.run();
}

void print(const LoadLevels& levels) {
    const auto kilobytes = [](int64_t bytes) { return static_cast<long long>((bytes + 512) / 1024); };
    std::printf("kB before the first db_init %lld, before the first connect %lld\n", kilobytes(levels.before_init),
                kilobytes(levels.before_connect));
    for (size_t cycle = 0; cycle < levels.cycles.size(); ++cycle) {
        const CycleLevels& at = levels.cycles[cycle];
        std::printf("kB in cycle %zu: idle before the load %lld, idle after it %lld, after the disconnects %lld\n",
                    cycle + 1, kilobytes(at.idle_before_load), kilobytes(at.idle_after_load),
                    kilobytes(at.after_disconnect));
    }
    std::printf("kB after the last db_fini %lld\n", kilobytes(levels.after_fini));
}

}  // namespace qv::test

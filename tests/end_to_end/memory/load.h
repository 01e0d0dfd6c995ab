// Cycles in which many SQLCAs, each on a thread and a TCP/IP connection of its own, connect, fetch long values and
// arrays of rows all at once, and disconnect; and the library's heap at each point of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/test_server.h"

namespace qv::test {

using Clock = std::chrono::steady_clock;

struct LoadShape {
    int clients;
    int cycles;
    // Each client's load in a cycle: so many rounds, or, when that is 0, rounds for so long.
    int rounds;
    Clock::duration load_time;
    int32_t longest_value;
    uint16_t array_rows;
    // How long each call of the waiting callback takes, as for an application that does its own work there; during
    // it, what arrives of a reply waits in packets.
    std::chrono::milliseconds callback_work{0};
};

// The heap at each point of a cycle, in bytes.
struct CycleLevels {
    int64_t idle_before_load = 0;
    int64_t idle_after_load = 0;
    int64_t after_disconnect = 0;
};

struct LoadLevels {
    int64_t before_init = 0;
    int64_t before_connect = 0;
    std::vector<CycleLevels> cycles;
    int64_t after_fini = 0;
};

// The checked DLL's live bytes; for the release DLL, which counts nothing, the busy bytes of all heaps of the process.
[[nodiscard]] int64_t heap_level();

// The SQLCAs are made before the first cycle and finished after the last. A client that fails fails the test; the
// cycles stop after one in which any did. Disconnected connections are awaited until they are destroyed.
[[nodiscard]] LoadLevels run_cycles(const TestServer& server, const LoadShape& shape);

void print(const LoadLevels& levels);

}  // namespace qv::test

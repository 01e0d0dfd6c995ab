// memory_load [CLIENTS [SECONDS [CYCLES [WORK_MS]]]]: cycles of CLIENTS SQLCAs (24) that connect to a test server,
// fetch long values of up to 4 MB and arrays of 500 rows for SECONDS (120), and disconnect, CYCLES times (5); each
// call of their waiting callback takes WORK_MS (0). Prints the heap at each point: the checked DLL's own bytes, or for
// the release DLL all the busy bytes of the process. Run it through tools/run-test, which gives it a directory and
// finds the server.
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "end_to_end/memory/load.h"

int main(int argc, char** argv) {
    using namespace qv::test;
    testing::InitGoogleTest(&argc, argv);
    const auto argument = [&](int index, int otherwise) { return argc > index ? std::atoi(argv[index]) : otherwise; };
    const LoadShape shape{.clients = argument(1, 24),
                          .cycles = argument(3, 5),
                          .rounds = 0,
                          .load_time = std::chrono::seconds{argument(2, 120)},
                          .longest_value = 4'000'000,
                          .array_rows = 500,
                          .callback_work = std::chrono::milliseconds{argument(4, 0)}};
    const TestServer server;
    print(run_cycles(server, shape));
    return testing::Test::HasFailure() ? EXIT_FAILURE : EXIT_SUCCESS;
}

// The library's heap through cycles of connecting, loading and disconnecting many SQLCAs at once. memory_load.exe runs
// the same cycles for longer and prints the levels.
#include <gtest/gtest.h>

#include "end_to_end/memory/load.h"

namespace qv::test {
namespace {

// What the streams client may keep between connections: the free buffers of its pool, for a megabyte of packets, and
// its port.
constexpr int64_t kept_between_connections = 2 * 1024 * 1024;

TEST(MemoryUnderLoad, StaysLevelFromCycleToCycleAndAllGoesWithTheLastFini) {
    const TestServer server;
    const LoadShape shape{
        .clients = 6, .cycles = 4, .rounds = 2, .load_time = {}, .longest_value = 4'000'000, .array_rows = 500};
    const LoadLevels levels = run_cycles(server, shape);
    ASSERT_EQ(levels.cycles.size(), shape.cycles);

    const CycleLevels& first = levels.cycles.front();
    for (const CycleLevels& cycle : levels.cycles) {
        EXPECT_LE(cycle.idle_before_load, first.idle_before_load + kept_between_connections);
        EXPECT_LE(cycle.idle_after_load, first.idle_after_load + kept_between_connections);
        EXPECT_LE(cycle.after_disconnect, levels.before_connect + kept_between_connections);
    }
    EXPECT_EQ(levels.after_fini, levels.before_init);
}

}  // namespace
}  // namespace qv::test

// The ordinary work of an application, which every fault sweep runs: connect, make a table, prepare, execute, fetch,
// commit and disconnect, one call per step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qvlib.h"
#include "support/host_variables.h"

namespace qv::test {

class Routine {
public:
    // The values that the routine stores and reads back are those of its round, so that a row of another shows.
    explicit Routine(int round) : round_{round} {}

    static constexpr int row_count = 3;

    // Runs every step, even after a failure, or up to the first that fails when `stop_at_failure`. Calls `before` with
    // the number of each step before it runs, and with the number of steps once all have run.
    void run(SQLCA* sqlca, const std::string& connection_string, bool stop_at_failure = false,
             const std::function<void(size_t)>& before = {});

    // Runs the steps from `first` up to `end`; those after the first step use the connection that it made.
    void run_steps(SQLCA* sqlca, const std::string& connection_string, size_t first, size_t end);

    [[nodiscard]] static size_t step_count();
    [[nodiscard]] static const char* step_name(size_t step);

    // What a step reports when nothing goes wrong.
    [[nodiscard]] static int32_t expected_code(size_t step);

    // Whether the step may bring its first row before the rest of its reply has come, and so succeed although the link
    // breaks within that reply.
    [[nodiscard]] static bool reads_ahead(size_t step);

    // Whether the step succeeds when its connection is gone.
    [[nodiscard]] static bool may_fail_quietly(size_t step);

    // The SQLCODE of each step that ran.
    [[nodiscard]] const std::vector<int32_t>& codes() const { return codes_; }

    // The first step whose SQLCODE differs from the expected one; the number of steps run when none does.
    [[nodiscard]] size_t first_failure() const;

    // True when the rows fetched are the round's first ones, in order, and the long value was right; the rows may stop
    // short, but not with the end of the rows.
    [[nodiscard]] bool rows_are_right() const;

    // The row that a fetch should bring: "2 row 2 of round 17 " and letters.
    [[nodiscard]] std::string expected_row(int number) const;

    // "connect 0, create 0, ...; 1 row 1 of round 4", for a failure's message.
    [[nodiscard]] std::string summary() const;

private:
    struct Step;
    static const Step steps_[];

    bool run_step(SQLCA* sqlca, size_t step, const std::string& connection_string, bool stop_at_failure);
    void insert(SQLCA* sqlca, int number);
    void fetch(SQLCA* sqlca);
    void read_long_value(SQLCA* sqlca);

    static constexpr int32_t long_value_size = 6000;
    // Long enough that the rows of one fetch take more than one packet.
    static constexpr size_t row_filler_size = 600;
    static constexpr int32_t text_capacity = 1001;

    int round_;
    uint16_t insert_ = 0;
    uint16_t select_ = 0;
    std::vector<int32_t> codes_;
    std::vector<std::string> rows_;
    bool wrong_value_ = false;
};

// The SQLCODEs with which a call may tell that its connection broke or was never made.
[[nodiscard]] bool is_link_failure(int32_t code);

// One query on a connection that has been through a fault: its reply must be its own.
[[nodiscard]] bool answers_in_step(SQLCA* sqlca, int round);

}  // namespace qv::test

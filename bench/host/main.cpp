// row_decode: the library's reading of the rows measure's replies on this machine, against a plain loop over the same
// items, in instructions a row where the kernel's counters allow it and in nanoseconds a row.
//
//     row_decode [--header] [RUNS [FETCHES]]   the measure's line, from the medians of RUNS runs (5)
//     row_decode profile [FETCHES]             the library's fetch loop alone, for a profiler (10000 fetches)
//     row_decode profile-loop [PASSES]         the plain loop alone, as many passes (10000)
//
// Each fetch brings 1000 rows; a measure's run makes FETCHES of them (1000) and as many passes of the loop.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "meter.h"
#include "reply_path.h"
#include "report.h"
#include "row_decoder.h"

namespace qv::bench {
namespace {

constexpr double target = 3;
constexpr int default_runs = 5;
constexpr int most_runs = 99;
constexpr uint32_t default_fetches = 1000;
constexpr uint32_t default_profile_fetches = 10'000;

// Each add puts in one entry for a run. instructions stays empty where there is no counter, so
// that must be checked before its front or median is taken.
struct PerRow {
    std::vector<double> instructions;
    std::vector<double> nanoseconds;

    void add(const Cost& cost, uint32_t fetches) {
        const double rows = double{rows_per_fetch} * fetches;
        // With 1000 fetches of 1000 rows, 50,000,000 instructions come to 50 a row.
        if (cost.instructions) instructions.push_back(static_cast<double>(*cost.instructions) / rows);
        nanoseconds.push_back(cost.nanoseconds / rows);
    }
};

// Missing text, text without a leading number, zero and negative numbers give the fallback.
uint32_t count_argument(const char* text, uint32_t fallback) {
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? static_cast<uint32_t>(value) : fallback;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "row_decode: %s\n", why.c_str());
    return 1;
}

// Reads the first entry, so per_row must have had an add.
void print_profile(const char* mode, uint32_t times, const PerRow& per_row) {
    std::printf("row_decode %s: %u times %u rows, %.1f ns/row", mode, times, unsigned{rows_per_fetch},
                per_row.nanoseconds.front());
    if (!per_row.instructions.empty()) std::printf(", %.1f ins/row", per_row.instructions.front());
    std::printf("\n");
}

int profile(uint32_t fetches) {
    Meter meter;
    // The path keeps a reference to the meter, so the meter is declared first and destroyed last.
    ReplyPath path{meter};
    // A failed set-up shows here as well, since fetch returns false once a failure is recorded.
    if (!path.fetch(fetches)) return fail(path.failure());
    PerRow per_row;
    per_row.add(meter.take(), fetches);
    print_profile("profile", fetches, per_row);
    return 0;
}

int profile_loop(uint32_t passes) {
    Meter meter;
    auto loop = std::make_unique<MinimalRowDecoder>();
    meter.resume();
    bool decoded = true;
    // &= still runs decode after a failed pass, where && would stop calling it and leave passes
    // out of the cost.
    for (uint32_t pass = 0; pass < passes; ++pass) decoded &= loop->decode();
    meter.pause();
    if (!decoded) return fail("the plain loop did not decode the rows");
    PerRow per_row;
    per_row.add(meter.take(), passes);
    print_profile("profile-loop", passes, per_row);
    return 0;
}

// Runs both sides by turns on one meter and prints the medians. The take after each side empties
// the meter, so a cost belongs to the side that has just run.
int measure(int runs, uint32_t fetches) {
    Meter meter;
    ReplyPath path{meter};
    auto loop = std::make_unique<MinimalRowDecoder>();
    bool loop_ok = true;
    const auto run_library = [&] { return path.fetch(fetches); };
    const auto run_loop = [&] {
        // Resumes and pauses around each pass, as ReplyPath::fetch does around each fetch, so that
        // reading the meter weighs on both sides.
        for (uint32_t pass = 0; pass < fetches; ++pass) {
            meter.resume();
            loop_ok &= loop->decode();
            meter.pause();
        }
        return loop_ok;
    };
    // One unrecorded run of each side comes first, so that first-use costs such as cold caches
    // stay out of the medians.
    if (!run_library()) return fail(path.failure());
    if (!run_loop()) return fail("the plain loop did not decode the rows");
    std::ignore = meter.take();

    PerRow library;
    PerRow floor;
    for (int run = 0; run < runs; ++run) {
        const bool library_first = run % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            // Run 0 goes library, loop; run 1 goes loop, library. Changing the order keeps a slow
            // drift of the machine from weighing on one side alone.
            const bool of_library = (side == 0) == library_first;
            if (!(of_library ? run_library() : run_loop()))
                return fail(of_library ? path.failure() : "the plain loop did not decode the rows");
            (of_library ? library : floor).add(meter.take(), fetches);
        }
    }

    const Pair nanoseconds{median(library.nanoseconds), median(floor.nanoseconds)};
    Line line{.name = "row_decode",
              .unit = "ns",
              .target = target,
              .medians = nanoseconds,
              .nanoseconds_per_row = nanoseconds};
    // The same condition under which take fills in the instructions, so the medians below have
    // entries to work on.
    if (meter.unavailable().empty()) {
        line.unit = "ins";
        line.medians = {median(library.instructions), median(floor.instructions)};
        line.instructions_per_row = line.medians;
    } else {
        line.note = meter.unavailable() + ", so the ratio is of nanoseconds";
    }
    print_line(line);
    return 0;
}

}  // namespace
}  // namespace qv::bench

int main(int argc, char** argv) {
    using namespace qv::bench;
    // The min keeps the range valid when argc is 0.
    std::vector<const char*> arguments(argv + std::min(argc, 1), argv + argc);
    const char* const count = arguments.size() > 1 ? arguments[1] : nullptr;
    if (!arguments.empty() && std::strcmp(arguments.front(), "profile") == 0)
        return profile(count_argument(count, default_profile_fetches));
    if (!arguments.empty() && std::strcmp(arguments.front(), "profile-loop") == 0)
        return profile_loop(count_argument(count, default_profile_fetches));
    if (!arguments.empty() && std::strcmp(arguments.front(), "--header") == 0) {
        print_header();
        // Moves RUNS and FETCHES to the front, where they stand when the option is left out.
        arguments.erase(arguments.begin());
    }
    // 150 becomes 99, while 0 has already become the default of 5 before the clamp.
    const int runs = std::clamp(
        static_cast<int>(count_argument(arguments.empty() ? nullptr : arguments[0], default_runs)), 1, most_runs);
    return measure(runs, count_argument(arguments.size() > 1 ? arguments[1] : nullptr, default_fetches));
}

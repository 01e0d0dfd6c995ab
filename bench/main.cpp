// qvbench: the release library against its floors, interleaved in one run. Each line gives the medians of the library
// and of the floor, their ratio, the target and the verdict, then the nanoseconds a row of a measure that fetches rows
// and how its floor received. Run it with `./dev bench [RUNS [MEASURE...]]`.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "measures.h"
#include "partner.h"
#include "report.h"

namespace {

constexpr int default_runs = 5;
constexpr int most_runs = 99;

void report(const qv::bench::Result& result) {
    using namespace qv::bench;
    Line line{.name = result.name,
              .unit = result.unit,
              .target = result.target,
              .medians = {median(result.library), median(result.floor)},
              .note = result.note};
    if (result.rows != 0) {
        constexpr double nanoseconds_a_millisecond = 1e6;
        const double scale = nanoseconds_a_millisecond / result.rows;
        line.nanoseconds_per_row = Pair{line.medians.library * scale, line.medians.floor * scale};
    }
    qv::bench::print_line(line);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "partner") == 0) {
        return qv::bench::run_partner(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    }
    const int runs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, most_runs) : default_runs;
    const std::vector<std::string> names(argv + std::min(argc, 2), argv + argc);
    qv::bench::print_header();
    const bool all_ran = qv::bench::run_measures(runs, names, report);
    return all_ran ? 0 : 1;
}

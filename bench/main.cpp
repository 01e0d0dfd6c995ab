// qvbench: the release library against its floors, interleaved in one run. Each line gives the medians of the library
// and of the floor, their ratio, the target and the verdict. Run it with `./dev bench [RUNS [MEASURE...]]`.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "measures.h"
#include "partner.h"

namespace {

constexpr int default_runs = 5;
constexpr int most_runs = 99;

double median(std::vector<double> values) {
    std::ranges::sort(values);
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print_line(const qv::bench::Result& result) {
    const double library = median(result.library);
    const double floor = median(result.floor);
    const double ratio = floor > 0 ? library / floor : 0;
    std::printf("%-15s %12.3f %12.3f %-4s %8.3f %7.2f  %s\n", result.name, library, floor, result.unit, ratio,
                result.target, ratio <= result.target ? "ok" : "over");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "partner") == 0) {
        return qv::bench::run_partner(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    }
    const int runs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, most_runs) : default_runs;
    const std::vector<std::string> names(argv + std::min(argc, 2), argv + argc);
    std::printf("%-15s %12s %12s %-4s %8s %7s  %s\n", "name", "library", "floor", "", "ratio", "target", "verdict");
    const bool all_ran = qv::bench::run_measures(runs, names, print_line);
    return all_ran ? 0 : 1;
}

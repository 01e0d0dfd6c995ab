#include "report.h"

#include <algorithm>
#include <cstdio>

namespace qv::bench {

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print_header() {
    std::printf("%-15s %12s %12s %-4s %8s %7s  %-7s %9s %9s %9s %9s\n", "name", "library", "floor", "", "ratio",
                "target", "verdict", "ins/row", "(floor)", "ns/row", "(floor)");
    std::fflush(stdout);
}

void print_line(const Line& line) {
    const double ratio = line.medians.floor > 0 ? line.medians.library / line.medians.floor : 0;
    std::printf("%-15s %12.3f %12.3f %-4s %8.3f %7.2f  %-7s", line.name, line.medians.library, line.medians.floor,
                line.unit, ratio, line.target, ratio <= line.target ? "ok" : "over");
    const auto print_pair = [](const std::optional<Pair>& pair) {
        if (pair) {
            std::printf(" %9.1f %9.1f", pair->library, pair->floor);
        } else {
            std::printf(" %9s %9s", "", "");
        }
    };
    if (line.instructions_per_row || line.nanoseconds_per_row || !line.note.empty()) {
        print_pair(line.instructions_per_row);
        print_pair(line.nanoseconds_per_row);
    }
    if (!line.note.empty()) std::printf("  %s", line.note.c_str());
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace qv::bench

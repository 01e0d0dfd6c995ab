// The lines that the measures print, the same on Windows and on this machine, so that they make one table.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv::bench {

// The library's figure and its floor's.
struct Pair {
    double library = 0;
    double floor = 0;
};

// One measure's line: the medians of all runs, their ratio against the target, and what they come to a row.
struct Line {
    const char* name;
    const char* unit;
    double target;
    Pair medians;
    std::optional<Pair> instructions_per_row;
    std::optional<Pair> nanoseconds_per_row;
    // Said after the figures, such as why some are missing.
    std::string note;
};

[[nodiscard]] double median(std::vector<double> values);

void print_header();
void print_line(const Line& line);

}  // namespace qv::bench

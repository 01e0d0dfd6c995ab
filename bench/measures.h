// The measures, each timed against its floor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::bench {

// One measure's figures from all runs: milliseconds, or for memory kilobytes.
struct Result {
    const char* name;
    const char* unit;
    double target;
    std::vector<double> library;
    std::vector<double> floor;
    // The rows that one run fetches, for the time a row; 0 for a measure of something else.
    uint32_t rows = 0;
    // Such as how the floor receives.
    std::string note = {};
};

// Runs the named measures, or all, `runs` times, the library and its floor by turns, and reports each as it is done.
// False for an unknown name; a measure whose calls fail ends the process.
bool run_measures(int runs, const std::vector<std::string>& names, const std::function<void(const Result&)>& report);

}  // namespace qv::bench

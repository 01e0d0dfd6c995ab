// The measures, each timed against its floor.
#pragma once

#include <functional>
#include <vector>

namespace qv::bench {

// One measure's figures from all runs: milliseconds, or for memory kilobytes.
struct Result {
    const char* name;
    const char* unit;
    double target;
    std::vector<double> library;
    std::vector<double> floor;
};

// Runs every measure `runs` times, the library and its floor by turns, and reports each as it is done. False when one
// could not be run, which it reports on the standard error stream.
bool run_measures(int runs, const std::function<void(const Result&)>& report);

}  // namespace qv::bench

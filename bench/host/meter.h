// What a stretch of this thread's work costs: instructions in user space, as the kernel's performance counters count
// them, and nanoseconds. Either can be paused, so that the work of a stand-in between the library's steps is left out.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qv::bench {

struct Cost {
    // Nothing where the counters cannot be read.
    std::optional<uint64_t> instructions;
    double nanoseconds = 0;
};

class Meter {
public:
    Meter();
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    ~Meter();

    // Why instructions are not counted; empty when they are.
    [[nodiscard]] const std::string& unavailable() const { return unavailable_; }

    // It counts from resume to pause, and sums those stretches until taken. A second resume or pause does nothing.
    void resume();
    void pause();
    [[nodiscard]] bool running() const { return running_; }

    // What the stretches since the last take have cost. Pauses first.
    [[nodiscard]] Cost take();

private:
    using Clock = std::chrono::steady_clock;

    [[nodiscard]] uint64_t read_instructions() const;

    int counter_ = -1;
    bool running_ = false;
    std::string unavailable_;
    Clock::time_point resumed_;
    Clock::duration counted_{};
    uint64_t instructions_resumed_ = 0;
    uint64_t instructions_counted_ = 0;
};

}  // namespace qv::bench

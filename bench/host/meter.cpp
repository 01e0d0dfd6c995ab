/*
 * Measures stretches of work by difference. The instruction counter is opened once and runs on;
 * resume notes its value and the time, pause adds what has passed since to the sums, and take
 * hands the sums over and clears them. Without a counter the time is still measured.
 */
#include "meter.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::bench {
namespace {

// This thread alone, on any processor, not counting its children.
constexpr pid_t this_thread = 0;
constexpr int any_processor = -1;
constexpr int no_group = -1;

int open_instruction_counter() {
    perf_event_attr attributes{};
    attributes.size = sizeof attributes;
    attributes.type = PERF_TYPE_HARDWARE;
    attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
    attributes.exclude_kernel = 1;
    attributes.exclude_hv = 1;
    attributes.exclude_idle = 1;
    // Gives -1 on failure, with errno set for the constructor's message.
    return static_cast<int>(
        syscall(SYS_perf_event_open, &attributes, this_thread, any_processor, no_group, PERF_FLAG_FD_CLOEXEC));
}

}  // namespace

Meter::Meter() : counter_{open_instruction_counter()} {
    if (counter_ < 0)
        unavailable_ = std::string{"no instruction counter (perf_event_open: "} + std::strerror(errno) + ")";
}

Meter::~Meter() {
    if (counter_ >= 0) close(counter_);
}

uint64_t Meter::read_instructions() const {
    uint64_t value = 0;
    if (counter_ < 0 || read(counter_, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return 0;
    return value;
}

void Meter::resume() {
    if (running_) return;
    running_ = true;
    instructions_resumed_ = read_instructions();
    // The clock is read last here and first in pause, so the system calls that read the counter
    // stay out of the time.
    resumed_ = Clock::now();
}

void Meter::pause() {
    if (!running_) return;
    const Clock::time_point now = Clock::now();
    const uint64_t instructions = read_instructions();
    running_ = false;
    counted_ += now - resumed_;
    instructions_counted_ += instructions - instructions_resumed_;
}

Cost Meter::take() {
    pause();
    Cost cost{.nanoseconds = std::chrono::duration<double, std::nano>(counted_).count()};
    // Left empty without a counter, so that 0 is not taken for a measured count.
    if (counter_ >= 0) cost.instructions = instructions_counted_;
    counted_ = {};
    instructions_counted_ = 0;
    return cost;
}

}  // namespace qv::bench

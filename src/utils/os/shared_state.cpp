#include "utils/os/shared_state.h"

#include <windows.h>

#include <memory>

#include "utils/os/open_to_everyone.h"

namespace qv {
namespace {

constexpr const char* section_name = "qvlib.tarnel";
constexpr const char* mutex_name = "qvlib.tarnel.mutex";
constexpr uint32_t shared_state_magic = 0x0DBA'0DBA;

struct ProcessSharedState {
    uint32_t magic;
    uint32_t counter;
};
static_assert(sizeof(ProcessSharedState) == 8);

// Holds the named mutex, or is false. A holder that died cannot have left the counter half written, so an abandoned
// mutex is as good as a free one.
class SharedStateLock {
public:
    SharedStateLock() : mutex_{CreateMutexA(OpenToEveryone{}.attributes(), FALSE, mutex_name)} {
        if (mutex_ && wait_for(mutex_.get(), wait_forever) == wait_result::failed) mutex_.reset();
    }
    SharedStateLock(const SharedStateLock&) = delete;
    SharedStateLock& operator=(const SharedStateLock&) = delete;
    ~SharedStateLock() {
        if (mutex_) ReleaseMutex(mutex_.get());
    }

    explicit operator bool() const { return static_cast<bool>(mutex_); }

private:
    UniqueHandle mutex_;
};

struct Unmapper {
    void operator()(const ProcessSharedState* state) const { UnmapViewOfFile(state); }
};
using StateView = std::unique_ptr<ProcessSharedState, Unmapper>;

StateView map_state(const UniqueHandle& section) {
    void* view = MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof(ProcessSharedState));
    return StateView{static_cast<ProcessSharedState*>(view)};
}

uint32_t shared_state_seed() {
    LARGE_INTEGER counter;
    return QueryPerformanceCounter(&counter) != FALSE ? counter.LowPart : GetTickCount();
}

}  // namespace

UniqueHandle shared_state_create() {
    const SharedStateLock lock;
    if (!lock) return {};

    UniqueHandle section{CreateFileMappingA(INVALID_HANDLE_VALUE, OpenToEveryone{}.attributes(), PAGE_READWRITE, 0,
                                            sizeof(ProcessSharedState), section_name)};
    if (!section || GetLastError() == ERROR_ALREADY_EXISTS) return section;

    const StateView state = map_state(section);
    if (!state) return {};
    *state = {.magic = shared_state_magic, .counter = shared_state_seed()};
    return section;
}

std::optional<uint32_t> shared_state_next_id(const UniqueHandle& section) {
    const StateView state = map_state(section);
    if (!state) return std::nullopt;
    const SharedStateLock lock;
    if (!lock) return std::nullopt;
    return state->counter++;
}

}  // namespace qv

// The other process of the shared-memory measures: a replaying server on shared memory, and the floor's partner, which
// answers each of its events with another.
#pragma once

#include <cstdint>
#include <string>

#include "floors.h"

namespace qv::bench {

// The partner's side, in the process that the command line "partner NAME PARENT" starts. It ends with its parent.
int run_partner(const std::string& name, uint32_t parent_id);

// Starts this program as a partner and waits until it serves. Ends with this process.
class Partner {
public:
    explicit Partner(const std::string& name);

    [[nodiscard]] bool ready() const { return ready_; }

private:
    Handle process_;
    bool ready_ = false;
};

}  // namespace qv::bench

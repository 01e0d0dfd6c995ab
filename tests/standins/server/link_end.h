// Links that the test server ends on purpose, right behind a reply, for tests of what a client makes of a reply whose
// link ends at once.
#pragma once

#include <optional>
#include <string>

#include "server.h"

namespace qv::test {

std::optional<link_end> link_end_named(const std::string& name);

// Loads what the chosen way of ending needs. False when it cannot be had.
bool prepare_link_ends(const Settings& settings);

// Whether the link ends right behind this reply.
[[nodiscard]] bool ends_link_behind(const Settings& settings, const Items& reply);

// Before the last reply is sent. Over shared memory a client then finds the close of the mailbox together with it.
void begin_last_reply(const Settings& settings, Link& link);

// Right behind the last reply. A reset waits until the client has acknowledged all of it, since a reset drops what
// has not reached the client yet. For `exit` the process ends.
void end_link(const Settings& settings, Link& link);

}  // namespace qv::test

// A server's answers to those who look for it.
#pragma once

#include <cstdint>
#include <string>

#include "support/wire/items.h"

namespace qv::test {

struct Announcement {
    std::string name;
    uint16_t port = 0;
    std::string database = {};  // left out when empty
    std::string address = {};   // likewise
};

// The answer to a probe on a connection, and to the datagram that lists all servers.
ByteString listing_reply(const Announcement& server);

// The answer to the datagram that searches for one server.
ByteString search_reply(const Announcement& server);

// The name that a search datagram asks for; empty for any other datagram.
std::string searched_name(const ByteString& datagram);

}  // namespace qv::test

/*
 * Offers two named ways to reach a test server, each building its connection string on demand.
 */
#include "with_server.h"

namespace qv::test {
namespace {

constexpr ServerLink links[] = {
    {"Tcp", [](const TestServer& server) { return server.connection_string(); }},
    {"SharedMemory", [](const TestServer& server) { return server.login(); }},
};

}  // namespace

const std::span<const ServerLink> server_links{links};

}  // namespace qv::test

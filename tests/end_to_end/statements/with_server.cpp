#include "with_server.h"

namespace qv::test {
namespace {

constexpr ServerLink server_links[] = {
    {"Tcp", [](const TestServer& server) { return server.connection_string(); }},
    {"SharedMemory", [](const TestServer& server) { return server.login(); }},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Over, WithServer, testing::ValuesIn(server_links), testing::PrintToStringParamName());

}  // namespace qv::test

/*
 * Runs the tests of WithServer once for each entry in server_links.
 */
#include "with_server.h"

namespace qv::test {

INSTANTIATE_TEST_SUITE_P(Over, WithServer, testing::ValuesIn(server_links), testing::PrintToStringParamName());

}  // namespace qv::test

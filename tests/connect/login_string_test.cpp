#include "connect/login_string.h"

#include <gtest/gtest.h>

#include "parameters/conn_parms.h"

namespace qv::test {
namespace {

TEST(SpxServerName, IsCutOnlyWhenSpxIsTheFirstLink) {
    const std::pair<std::string, size_t> cases[] = {{"spx(Timeout=1),tcpip", 32}, {"tcpip,SPX", 40}, {"", 40}};
    for (const auto& [links, length] : cases) {
        a_conn_parm_set parms;
        ASSERT_EQ(conn_parms_parse(parms, "ENG=" + std::string(40, 's') + ";LINKS=" + links), parse_result::ok);
        i_cs_TrimSpxServerName(parms);
        EXPECT_EQ(conn_parm_text(parms, conn_keyword::ServerName), std::string(length, 's')) << links;
    }
}

}  // namespace
}  // namespace qv::test

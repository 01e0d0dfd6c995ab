#pragma once

#include <gmock/gmock.h>

#include "esql/api_call.h"
#include "support/leaks.h"
#include "support/scripted_peer.h"

namespace qv::test {

// An initialised SQLCA of the linked-in library, with its context laid open.
class ContextTest : public testing::Test {
protected:
    static a_sqlca_context& initialise(SQLCA& sqlca) {
        db_init(&sqlca);
        return AcquiredContext{&sqlca}.context();
    }

    ~ContextTest() override { db_fini(&sqlca); }

    // Makes a connection to the peer the current one. The script begins after the login.
    c_client_connection& connect(const std::string& more_parameters = {}, const ScriptedPeer::Script& script = {}) {
        peer.serve([script](Conversation& server) {
            server.accept_login();
            if (script) script(server);
        });
        EXPECT_EQ(db_string_connect(&sqlca, (peer.connection_string() + ";" + more_parameters).c_str()), 1);
        return *context.current_connection();
    }

    ScriptedPeer peer;
    SQLCA sqlca{};
    a_sqlca_context& context = initialise(sqlca);
};

}  // namespace qv::test

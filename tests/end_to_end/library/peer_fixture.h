#pragma once

#include <gmock/gmock.h>

#include "support/client.h"
#include "support/scripted_peer.h"

namespace qv::test {

// An application and a scripted server.
class PeerTest : public testing::Test {
protected:
    // The script begins after the login. An empty name makes the unnamed connection.
    void connect(const std::string& name, const ScriptedPeer::Script& script = {}) {
        peer.serve([script](Conversation& server) {
            server.accept_login();
            if (script) script(server);
        });
        EXPECT_EQ(client.connect(peer.connection_string() + ";CON=" + name), 0) << client.message();
    }

    static void answer_ping(Conversation& server) {
        server.expect_request(request::ping);
        server.answer(Items{}.item(request::ping));
    }

    int32_t ping() {
        db_ping_server(client, 0, nullptr, nullptr);
        return client.code();
    }

    ScriptedPeer peer;
    Client client;
};

}  // namespace qv::test

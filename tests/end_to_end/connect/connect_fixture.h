#pragma once

#include <windows.h>

#include <gmock/gmock.h>

#include <regex>
#include <string>
#include <vector>

#include "support/client.h"
#include "support/scripted_peer.h"

namespace qv::test {

class ConnectFixture : public testing::Test {
protected:
    ConnectFixture() {
        set_environment("TWCHARSET", "windows-1252");
        set_environment("TWLANG", "english");
        // In the current directory it hides the machine's server-address cache, which other tests share.
        write_file("twsrv.ini", "");
    }

    // Connects to the peer; `more` overrides the usual parameters.
    int32_t connect(const std::string& more = "") { return client.connect(peer.connection_string() + ";" + more); }

    void serve_login(const Conversation::AdjustTerms& adjust = {}) {
        peer.serve([adjust](Conversation& server) { server.accept_login(adjust); });
    }

    ScriptedPeer peer;
    Client client;
};

inline void answer_login(Conversation& server, const Status& status) {
    server.expect_request(request::login);
    server.answer(Items{}.number(tag::connection_number, 0U).status(status));
}

inline void grant_login(Conversation& server) {
    server.expect_request(request::login);
    server.answer(Items{}.number(tag::connection_number, Conversation::connection_number).success());
}

// The client must hang up without another request.
inline void expect_hang_up(Conversation& server) {
    server.receive(Incoming::closed);
}

// The English text of a numbered message, with its placeholders filled.
inline std::string message_text(unsigned number, const std::vector<std::string>& arguments = {}) {
    const HMODULE library = LoadLibraryA("qvlgen10.dll");
    char stored[256] = "";
    EXPECT_NE(LoadStringA(library, number, stored, sizeof stored), 0) << "message " << number;
    FreeLibrary(library);

    std::string text = stored;
    for (size_t i = 0; i < arguments.size(); ++i) {
        text = std::regex_replace(text, std::regex{"%" + std::to_string(i + 1) + "(![^!]*!)?"}, arguments[i]);
    }
    return text;
}

// As much of it as an SQLCA has room for.
inline std::string as_argument(const std::string& text) {
    return text.substr(0, sizeof SQLCA::sqlerrmc);
}

MATCHER_P(HoldsInOrder, pieces, "holds, in this order, " + testing::PrintToString(pieces)) {
    size_t position = 0;
    for (const std::string& piece : pieces) {
        position = arg.find(piece, position);
        if (position == std::string::npos) {
            *result_listener << "lacks " << piece;
            return false;
        }
        position += piece.size();
    }
    return true;
}

using Texts = std::vector<std::string>;

}  // namespace qv::test

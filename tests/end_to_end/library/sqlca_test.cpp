// Contexts, the call frame and error messages, as an application sees them.
#include <cstring>

#include <gmock/gmock.h>

#include "support/client.h"
#include "support/message_boxes.h"
#include "support/scripted_peer.h"

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

std::vector<std::string> calls;

void register_callback(SQLCA* sqlca, int32_t index, a_plain_callback callback) {
    db_register_a_callback(sqlca, index, reinterpret_cast<a_callback>(callback));
}

void watch_calls(SQLCA* sqlca) {
    register_callback(sqlca, QV_CALLBACK_CALL_BEGINS, [](SQLCA*) { calls.emplace_back("begins"); });
    register_callback(sqlca, QV_CALLBACK_CALL_ENDS,
                      [](SQLCA* own) { calls.push_back("ends " + std::to_string(own->sqlcode)); });
}

std::string message_of(SQLCA* sqlca, uint32_t size = 200) {
    std::string buffer(size + 1, '?');
    EXPECT_EQ(sqlerror_message(sqlca, buffer.data(), size), buffer.data());
    EXPECT_EQ(buffer.back(), '?');
    return buffer.c_str();
}

TEST(Sqlca, InitsAreCountedAndASurplusFiniIsRefusedQuietly) {
    const MessageBoxes boxes{"qvlib10.dll"};
    const LeakCheck leaks{dll_checked_state()};
    SQLCA sqlca{};
    dbpp_commit(&sqlca, 0);
    EXPECT_EQ(sqlca.sqlcode, -739);
    EXPECT_STREQ(sqlca.sqlstate, "55W07");

    // A record without the identifier is all zero afterwards but for the identifier and the size, its state too.
    std::memset(&sqlca, 'x', sizeof sqlca);
    EXPECT_EQ(db_init(&sqlca), 1);
    SQLCA formatted{};
    std::memcpy(formatted.sqlcaid, "SQLCA  ", sizeof formatted.sqlcaid);
    formatted.sqlcabc = 136;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sqlca), sizeof sqlca),
              std::string(reinterpret_cast<const char*>(&formatted), sizeof formatted));

    // One that has it keeps what it holds, but for the code and the state.
    sqlca.sqlerrd[5] = sqlca.sqlcode = 9;
    std::memcpy(sqlca.sqlstate, "01W01", sizeof sqlca.sqlstate);
    EXPECT_EQ(db_init(&sqlca), 1);
    EXPECT_EQ(sqlca.sqlcode, 0);
    EXPECT_STREQ(sqlca.sqlstate, "00000");
    EXPECT_EQ(sqlca.sqlerrd[5], 9);

    watch_calls(&sqlca);
    EXPECT_EQ(db_fini(&sqlca), 1);
    dbpp_commit(&sqlca, 0);
    EXPECT_EQ(sqlca.sqlcode, -101);
    EXPECT_THAT(calls, ElementsAre());

    EXPECT_EQ(db_fini(&sqlca), 1);
    EXPECT_EQ(db_fini(&sqlca), 0);
    EXPECT_EQ(sqlca.sqlcode, -101);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(Sqlca, NullIsRefusedEverywhere) {
    char text[8];
    EXPECT_EQ(db_init(nullptr), 0);
    EXPECT_EQ(db_fini(nullptr), 0);
    EXPECT_EQ(db_string_connect(nullptr, ""), 0);
    EXPECT_EQ(db_get_property(nullptr, QV_GET_LIBRARY_VERSION, text, sizeof text), 0);
    EXPECT_EQ(db_connection_info(nullptr, QV_INFO_SERVER_NAME, nullptr), 0);
    EXPECT_EQ(db_cancel_request(nullptr), 0);
    EXPECT_EQ(db_is_working(nullptr), 0);
    EXPECT_EQ(message_of(nullptr), "");
}

TEST(Sqlca, ACallResetsOnlyItsOwnCountersAndRunsOnlyItsOwnCallbacks) {
    Client client;
    Client other;
    watch_calls(client);
    std::ranges::fill(client.sqlca.sqlerrd, 7);

    dbpp_setconnect(other, "x");
    dbpp_setconnect(client, "x");
    EXPECT_EQ(client.outcome(), "-108 08W02");
    EXPECT_THAT(client.sqlca.sqlerrd, ElementsAre(7, 7, 0, 0, 7, 7));

    db_set_property(client, QV_SET_CLIENT_TYPE, "PHP");
    register_callback(client, QV_CALLBACK_CALL_BEGINS, nullptr);
    dbpp_disconnect(client, nullptr);
    EXPECT_THAT(calls, ElementsAre("begins", "ends -108", "ends 0"));
}

TEST(Sqlca, ACallFromItsOwnCallbackIsRefusedAndSpoilsTheOuterCall) {
    Client client;
    register_callback(client, QV_CALLBACK_CALL_BEGINS, [](SQLCA* sqlca) {
        calls.push_back("working " + std::to_string(db_is_working(sqlca)));
        dbpp_setconnect(sqlca, "x");
        calls.push_back("fini " + std::to_string(db_fini(sqlca)));
    });
    dbpp_setconnect(client, "x");
    EXPECT_EQ(client.outcome(), "-298 42W22");
    EXPECT_THAT(calls, ElementsAre("working 1", "fini 0"));
    EXPECT_EQ(db_is_working(client), 0);
}

TEST(Sqlca, UnknownCallbacksAreIgnoredAndUnknownOptionsRefused) {
    Client client;
    for (const int32_t index : {-1, 3, 10}) register_callback(client, index, [](SQLCA*) { ADD_FAILURE(); });
    db_interface_option(client, QV_OPTION_INERT, 1);
    dbpp_disconnect(client, nullptr);
    EXPECT_EQ(client.code(), 0);
    db_interface_option(client, 3, 1);
    EXPECT_EQ(client.outcome(), "-735 08W24");
}

TEST(Sqlca, TenThousandAreKeptApart) {
    const LeakCheck leaks{dll_checked_state()};
    std::vector<SQLCA> all(10'000);
    for (SQLCA& sqlca : all) db_init(&sqlca);
    for (size_t index = 0; index < all.size(); index += 2) db_fini(&all[index]);
    for (size_t index = 0; index < all.size(); ++index) ASSERT_EQ(db_fini(&all[index]), static_cast<int>(index % 2));
}

TEST(ErrorMessage, ThereIsATextForEveryCodeEvenBeforeTheStart) {
    SQLCA stranger{.sqlcode = -101};
    EXPECT_EQ(message_of(&stranger), "QVLib not initialized: error -101");

    Client client;
    client.sqlca.sqlcode = 12345;
    EXPECT_EQ(message_of(client), "unknown error 12345");
    client.sqlca.sqlcode = -101;
    const std::string text = message_of(client);
    EXPECT_EQ(message_of(&stranger), text);
    EXPECT_EQ(message_of(client, 10), text.substr(0, 9));
    EXPECT_EQ(message_of(client, 0), "?");
    EXPECT_EQ(db_is_working(client), 0);
}

TEST(ErrorMessage, ArgumentsAreReadOnlyInsideTheirField) {
    Client client;
    client.sqlca.sqlcode = -95;
    std::ranges::fill(client.sqlca.sqlerrmc, 'x');
    std::ranges::fill(client.sqlca.sqlerrp, 'x');
    for (const int16_t length : {70, 32767}) {
        client.sqlca.sqlerrml = length;
        EXPECT_THAT(client.message(), HasSubstr(std::string(70, 'x')));
        EXPECT_THAT(client.message(), Not(HasSubstr(std::string(71, 'x'))));
    }
    client.sqlca.sqlerrml = -1;
    EXPECT_THAT(client.message(), Not(HasSubstr("xx")));
}

TEST(ErrorMessage, TheServersOwnTextServesForItsCodeOnly) {
    ScriptedPeer peer;
    peer.serve([](Conversation& server) {
        server.accept_login();
        server.expect_request(request::delete_file);
        server.answer(Items{}.status({-9999, "Z1234", "the server's words"}));
    });
    Client client;
    ASSERT_EQ(client.connect(peer.connection_string()), 0);
    db_delete_file(client, "f");
    EXPECT_EQ(client.outcome(), "-9999 Z1234");
    EXPECT_EQ(message_of(client), "the server's words");
    EXPECT_EQ(message_of(client, 4), "the");
    EXPECT_EQ(message_of(client, 0), "?");

    client.sqlca.sqlcode = -9998;
    EXPECT_EQ(message_of(client), "unknown error -9998");
}

TEST(Version, IsTen) {
    EXPECT_EQ(db_version_check(9), 0);
    EXPECT_EQ(db_version_check(10), 1);
    EXPECT_EQ(db_verify_version_10(), 10);
    EXPECT_EQ(GetDllVersionNumber(), 1U);
}

}  // namespace
}  // namespace qv::test

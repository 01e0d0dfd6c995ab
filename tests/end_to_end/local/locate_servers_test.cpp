/*
 * Asks the library for the servers that an Announcer describes, and checks what its callback is
 * given. The fixture's connect finds no server but starts the link, so the search that follows
 * stays on loopback. note_server turns each find into a line of text in Sightings, the user data,
 * and its return value tells the search whether to go on.
 */
#include <gmock/gmock.h>

#include "announcer.h"
#include "support/client.h"
#include "support/environment.h"

namespace qv::test {
namespace {

using testing::ElementsAre;

struct Sightings {
    size_t wanted = SIZE_MAX;
    std::vector<std::string> seen = {};
};

int note_server(SQLCA* sqlca, const a_located_server* server, void* user_data) {
    EXPECT_EQ(db_is_working(sqlca), 1);
    auto& sightings = *static_cast<Sightings*>(user_data);
    sightings.seen.push_back(std::to_string(server->protocol) + " " + std::to_string(server->port) + " " +
                             server->name + " " + server->address + " " +
                             (server->database != nullptr ? server->database : "(null)"));
    // Nonzero asks for more. With 2 wanted, the first call compares 1 with 2 and goes on, the
    // second compares 2 with 2 and stops.
    return sightings.seen.size() < sightings.wanted;
}

class LocateOnDefaultPort : public testing::Test {
protected:
    static constexpr uint32_t all_options =
        QV_LOCATE_NUMERIC_ADDRESSES | QV_LOCATE_DATABASE_NAMES | QV_LOCATE_ADDRESSES_WITH_PORT;

    LocateOnDefaultPort() { EXPECT_EQ(client.connect(loopback_only), -100); }

    // Two of the database names differ only in case and are reported as one; a port of 0 is
    // reported as 2638.
    Announcer announcer{{{"beta", 0, "demo"}, {"beta", 0, "Demo"}, {"beta", 0, "x"}, {"Alpha", 5000}}};
    Client client;
};

TEST_F(LocateOnDefaultPort, ReportsEachDatabaseOfEachServerOnceAndInOrder) {
    EXPECT_EQ(db_locate_servers(client, nullptr, nullptr), 0);
    EXPECT_EQ(client.code(), -100) << "without a callback the SQLCA is left alone";

    Sightings sightings;
    EXPECT_EQ(db_locate_servers_ex(client, note_server, &sightings, all_options), 1);
    EXPECT_EQ(client.code(), 0);
    EXPECT_THAT(sightings.seen, ElementsAre("6 5000 Alpha 127.0.0.1:5000 (null)", "6 2638 beta 127.0.0.1:2638 demo",
                                            "6 2638 beta 127.0.0.1:2638 x"));
    // finish joins the answering thread before it returns the bytes, so nothing is writing to them
    // any more.
    EXPECT_EQ(announcer.finish(), hex("1B00003F0000000012 434F4E4E454354494F4E4C4553535F544453 0000000100 000400030006"
                                      "0000 01020000 030101 04080000000000000000 0600 070203E8"));
}

TEST_F(LocateOnDefaultPort, TheCallbackMayStopInTheMiddleOfAServer) {
    Sightings sightings{.wanted = 2};
    EXPECT_EQ(db_locate_servers_ex(client, note_server, &sightings, all_options), 1);
    EXPECT_EQ(sightings.seen.size(), 2U);
}

}  // namespace
}  // namespace qv::test

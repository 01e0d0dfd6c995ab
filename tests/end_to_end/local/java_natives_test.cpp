/*
 * Calls the library's JNI functions directly, with a FakeJava as their environment and no JVM. A
 * test sets up what the native will find, such as an announcer or a scripted peer, and calls it
 * through the fixture, which turns C++ strings into Java ones. The outcome comes back as the
 * return value, the contents of the vectors or the result array, and an exception left pending in
 * `java`. That exception must be taken before the next native runs, since FakeJava fails the test
 * on calls made while one is pending.
 */
#include <gmock/gmock.h>

#include "announcer.h"
#include "fake_java.h"
#include "support/client.h"
#include "support/scripted_peer.h"

extern "C" {
// C linkage gives these the unmangled names by which a JVM finds natives. It also lets a
// declaration that differs from the definition link without complaint, so the parameters must be
// kept equal by hand.
jboolean Java_com_brakken_twl_logon_TWLConnect_findServers(JNIEnv*, jobject, jobject, jobject, jobject);
jboolean Java_com_brakken_twl_logon_TWLConnect_startEngine(JNIEnv*, jobject, jstring, jstring, jbooleanArray);
jboolean Java_com_brakken_twl_logon_TWLConnect_shutdownEngine(JNIEnv*, jobject, jstring);
jboolean Java_com_brakken_twl_logon_TWLConnect_stopDatabase(JNIEnv*, jobject, jstring);
}

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Natives : public testing::Test {
protected:
    bool find_servers() {
        return Java_com_brakken_twl_logon_TWLConnect_findServers(&java, nullptr, names, addresses, ports);
    }

    bool start_engine(const std::string& name, const std::string& start_line) {
        return Java_com_brakken_twl_logon_TWLConnect_startEngine(&java, nullptr, java.string(name),
                                                                 java.string(start_line), result);
    }

    bool shutdown_engine(const std::string& parameters) {
        return Java_com_brakken_twl_logon_TWLConnect_shutdownEngine(&java, nullptr, java.string(parameters));
    }

    bool stop_database(const std::string& parameters) {
        return Java_com_brakken_twl_logon_TWLConnect_stopDatabase(&java, nullptr, java.string(parameters));
    }

    std::string take_exception() { return std::exchange(java.thrown, std::nullopt).value_or(JavaObject{}).class_name; }

    // Declared first and so destroyed last, after `java` and what it holds. The arguments below
    // are made by `java` and must follow it.
    const LeakCheck leaks{dll_checked_state()};
    FakeJava java;
    // The old entry shows whether a native emptied the vector or never touched it.
    jobject names = java.argument({"java/util/Vector", "", {"stale"}});
    jobject addresses = java.argument({"java/util/Vector", "", {"stale"}});
    jobject ports = java.argument({"java/util/Vector", "", {"stale"}});
    jbooleanArray result = static_cast<jbooleanArray>(java.argument({"[Z", "?"}));
};

using NativesOnDefaultPort = Natives;

TEST_F(NativesOnDefaultPort, FindServersRefillsTheThreeVectors) {
    const Announcer announcer{{{"beta", 0}, {"Alpha", 5000}}};
    Client keeps_the_link;
    keeps_the_link.connect(loopback_only);

    EXPECT_TRUE(find_servers());
    // The same index in each vector is one server. The one announced first comes second here, and
    // its port 0 has turned into the default 2638.
    EXPECT_THAT(java.object(names).elements, ElementsAre("Alpha", "beta"));
    EXPECT_THAT(java.object(ports).elements, ElementsAre("5000", "2638"));
    EXPECT_THAT(java.object(addresses).elements, ElementsAre(Not(testing::IsEmpty()), Not(testing::IsEmpty())));
}

TEST_F(NativesOnDefaultPort, FindServersWithoutAnswersEmptiesTheThreeVectors) {
    Client keeps_the_link;
    keeps_the_link.connect(loopback_only);

    EXPECT_TRUE(find_servers());
    for (const jobject vector : {names, addresses, ports}) EXPECT_THAT(java.object(vector).elements, IsEmpty());
}

TEST_F(Natives, WhatJavaLacksEndsTheCallWithItsExceptionPending) {
    // FakeJava compares a class by its full name and a method by its bare name, hence the two
    // kinds here.
    for (const char* missing : {"java/lang/String", "getBytes", "java/lang/Integer", "addElement"}) {
        java.missing = missing;
        EXPECT_FALSE(find_servers()) << missing;
        EXPECT_NE(take_exception(), "") << missing;
    }
    // Each of the failures came before the names were emptied.
    EXPECT_THAT(java.object(names).elements, ElementsAre("stale"));

    EXPECT_FALSE(Java_com_brakken_twl_logon_TWLConnect_startEngine(&java, nullptr, nullptr, java.string("x"), result));
    EXPECT_EQ(take_exception(), "java/lang/NullPointerException");
    EXPECT_FALSE(Java_com_brakken_twl_logon_TWLConnect_stopDatabase(&java, nullptr, nullptr));
    EXPECT_EQ(take_exception(), "java/lang/NullPointerException");
}

TEST_F(Natives, AFailedStartThrowsTheExceptionOfItsCodeWithItsMessage) {
    struct Case {
        const char* start_line;
        int32_t sqlcode;
        std::string exception;
    };
    const Case cases[] = {{"no_such_program", -80, "EngineStartException"},
                          {"cmd /c exit 8", -88, "CommException"},
                          {"cmd /c exit 255", -81, "CmdSeqException"}};
    for (const Case& each : cases) {
        EXPECT_FALSE(start_engine(unique_name("java"), each.start_line));
        // Supplies the expected text: the code alone is put into its SQLCA, and no connection is
        // made.
        Client client;
        client.sqlca.sqlcode = each.sqlcode;
        ASSERT_TRUE(java.thrown) << each.start_line;
        EXPECT_EQ(java.thrown->bytes, client.message());
        EXPECT_EQ(take_exception(), "com/brakken/twl/logon/" + each.exception);
    }
    EXPECT_EQ(java.object(result).bytes, "?");
}

TEST_F(Natives, AServerIsStartedOnceAndShutDown) {
    const std::string name = unique_name("java");
    EXPECT_TRUE(start_engine(name, "qveng10"));
    EXPECT_EQ(java.object(result).bytes, "\1");
    EXPECT_FALSE(start_engine(name, ""));
    EXPECT_EQ(take_exception(), "com/brakken/twl/logon/EngineStartException");

    // The two refusals come first: had one of them stopped the server, the shutdown after them
    // would find none and fail.
    EXPECT_FALSE(shutdown_engine("ENG=" + name + ";FOO=1"));
    EXPECT_FALSE(shutdown_engine("ENG=" + unique_name("absent")));
    EXPECT_TRUE(shutdown_engine("ENG=" + name));
    EXPECT_EQ(take_exception(), "");
}

TEST_F(Natives, StopDatabaseTellsTheOutcomeAndLeavesNoConnection) {
    ScriptedPeer peer;
    const std::string parameters = peer.connection_string() + ";DBN=d";
    EXPECT_FALSE(stop_database(parameters + ";FOO=1"));

    // An empty optional makes the peer close the connection instead of answering, which counts as
    // a stopped database.
    const std::pair<std::optional<Items>, bool> cases[] = {
        {Items{}.success(), true}, {Items{}.status({-109, "08W06"}), false}, {std::nullopt, true}};
    for (const auto& [reply, stopped] : cases) {
        peer.serve([reply = reply](Conversation& server) {
            server.accept_login();
            EXPECT_EQ(server.expect_request(request::stop_database).back().data, "d");
            if (!reply) return server.close();
            server.answer(*reply);
            // The client must disconnect after a refusal as well as after a success.
            server.expect_request(request::disconnect);
            server.answer(Items{}.success());
        });
        EXPECT_EQ(stop_database(parameters), stopped);
    }

    // The login itself is refused here, so the script ends with that answer and expects no
    // disconnect.
    peer.serve([](Conversation& server) {
        server.accept_terms();
        server.expect_request(request::login);
        server.answer(Items{}.number(tag::connection_number, 0U).status({-103, "28000"}));
    });
    EXPECT_FALSE(stop_database(parameters));
}

}  // namespace
}  // namespace qv::test

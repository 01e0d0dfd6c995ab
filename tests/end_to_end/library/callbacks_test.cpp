// The callbacks that the lower layers reach, and the calls that other threads may make.
#include <future>
#include <mutex>

#include "peer_fixture.h"
#include "support/message_boxes.h"

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

bool library_is_started() {
    SQLCA stranger{.sqlcode = QV_SQLCODE_NOT_CONNECTED};
    char text[64];
    return !std::string_view{sqlerror_message(&stranger, text, sizeof text)}.starts_with("QVLib not initialized");
}

class Callbacks : public PeerTest {
protected:
    template <class Lambda>
    static void on(SQLCA* sqlca, int32_t index, Lambda callback) {
        db_register_a_callback(sqlca, index, reinterpret_cast<a_callback>(+callback));
    }

    static void send_messages_before_ping_reply(Conversation& server) {
        server.expect_request(request::ping);
        Items reply;
        for (const uint8_t type : {0, 1, 2, 3}) {
            reply.number(tag::server_message, type, uint32_t{70'000}).item(tag::text, "note " + std::to_string(type));
        }
        server.answer(reply.item(request::ping));
    }
};

TEST_F(Callbacks, TheWaitCallbackOfTheWaitingSqlcaMayCancel) {
    Client bystander;
    on(bystander, QV_CALLBACK_WAITING, [](SQLCA*) { ADD_FAILURE(); });
    connect("", [](Conversation& server) {
        server.expect_request(request::execute_immediate);
        server.acknowledge_cancel();
        answer_ping(server);
    });
    EXPECT_EQ(db_cancel_request(client), 0) << "nothing is running";

    static int cancels_sent = 0;
    on(client, QV_CALLBACK_WAITING, [](SQLCA* sqlca) { cancels_sent += db_cancel_request(sqlca); });
    client.execute("slow");
    EXPECT_EQ(client.outcome(), "-299 57014");
    EXPECT_EQ(cancels_sent, 1);
    db_register_a_callback(client, QV_CALLBACK_WAITING, nullptr);
    EXPECT_EQ(ping(), 0);
}

TEST_F(Callbacks, AnotherThreadMayCancelWhileConnectionsAndTheLibraryComeAndGo) {
    std::atomic<bool> armed = false;
    const std::jthread canceller{[&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            if (armed) db_cancel_request(client);
            std::this_thread::yield();
        }
    }};
    for (int round = 0; round < 20; ++round) {
        armed = false;
        connect("", [&](Conversation& server) {
            server.channel().receive();
            armed = true;
            server.close();
        });
        EXPECT_LT(client.execute("doomed"), 0);
        EXPECT_EQ(db_fini(client), 1);
        db_init(client);
    }
}

TEST_F(Callbacks, ServerMessagesGoToTheCallback) {
    const MessageBoxes boxes{"qvlib10.dll"};
    static std::vector<std::string> messages;
    on(client, QV_CALLBACK_SERVER_MESSAGE, [](SQLCA*, uint8_t type, uint32_t code, uint16_t length, const char* text) {
        messages.push_back(std::to_string(type) + " " + std::to_string(code) + " " + std::string(text, length));
    });
    connect("", send_messages_before_ping_reply);
    EXPECT_EQ(ping(), 0);
    EXPECT_THAT(messages, ElementsAre("0 70000 note 0", "1 70000 note 1", "2 70000 note 2", "3 70000 note 3"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Callbacks, WithoutOneServerMessagesAreLoggedAndTwoKindsShown) {
    const MessageBoxes boxes{"qvlib10.dll"};
    connect("c;LOG=client.log", send_messages_before_ping_reply);
    EXPECT_EQ(ping(), 0);
    db_fini(client);

    ASSERT_EQ(boxes.shown().size(), 2U);
    EXPECT_EQ(boxes.shown()[0].text, "note 1");
    EXPECT_EQ(boxes.shown()[1].text, "note 2");
    EXPECT_THAT(read_file("client.log"), AllOf(HasSubstr("note 0"), HasSubstr("note 3")));
}

TEST_F(Callbacks, LogLinesReachTheCallbackWithoutALogFileAndWithoutThePassword) {
    static std::mutex lock;
    static std::string lines;
    on(client, QV_CALLBACK_LOG_LINE, [](SQLCA*, const char* line) {
        const std::lock_guard guard{lock};
        lines += line;
    });
    connect("c;PWD=secret");
    db_fini(client);
    EXPECT_THAT(lines, AllOf(HasSubstr("PWD=********"), Not(HasSubstr("secret"))));
}

TEST_F(Callbacks, ADropIsReportedBetweenCallsAndTheLastFiniWaitsForThatCallback) {
    static std::promise<std::string> dropped;
    static std::atomic<bool> callback_returned = false;
    on(client, QV_CALLBACK_DROPPED, [](SQLCA* sqlca, const char* name) {
        dropped.set_value(name);
        // Stays until the library is stopping, and then needs the table of contexts, as every trampoline does.
        while (library_is_started()) std::this_thread::yield();
        EXPECT_EQ(db_is_working(sqlca), 0);
        callback_returned = true;
    });
    std::promise<void> idle;
    connect("c1", [&](Conversation& server) {
        idle.get_future().wait();
        server.close();
    });
    idle.set_value();

    EXPECT_EQ(dropped.get_future().get(), "c1");
    EXPECT_EQ(db_fini(client), 1);
    EXPECT_TRUE(callback_returned);
}

TEST_F(Callbacks, ASilentServerIsDroppedAfterTheLivenessTimeout) {
    // The library's own close of the dead link may report the drop once more, later.
    static std::promise<std::string> dropped;
    static std::once_flag first;
    on(client, QV_CALLBACK_DROPPED,
       [](SQLCA*, const char* name) { std::call_once(first, [name] { dropped.set_value(name); }); });
    peer.serve([](Conversation& server) {
        server.accept_login([](Terms& terms) { terms.liveness_seconds = 9; });
        EXPECT_EQ(server.channel().link().receive(), hex("1A 00 00 04"));
    });
    ASSERT_EQ(client.connect(peer.connection_string() + ";CON=c1"), 0);

    EXPECT_EQ(dropped.get_future().get(), "c1");
    client.execute("x");
    EXPECT_EQ(client.outcome(), "-85 08W12");
    EXPECT_EQ(ping(), -101);
}

}  // namespace
}  // namespace qv::test

// Shared memory between two processes. Where the test plays the server, the client is a program of its own; where the
// test is the client, the server is the test server.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>

#include "support/client.h"
#include "support/scripted_peer.h"
#include "support/test_server.h"
#include "support/wire/shared_memory.h"

namespace qv::test {
namespace {

using testing::ElementsAre;

constexpr uint32_t mailbox_ring_capacity = 5;
constexpr size_t any_signalled = 4;
constexpr size_t slot_flags = 8;
constexpr uint16_t server_slot = 7;  // what every test link answers
constexpr size_t shm_slots = 256;    // of one registration section

constexpr size_t ring_word(size_t ring, size_t field) {
    return ring + field;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in{text};
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

// The server's end, in this process.
class SharedMemoryServer : public testing::Test {
protected:
    using Script = std::function<void(Conversation&, SharedMemoryLink&)>;

    // Serves one connection with the script, runs the client program with the parameters and statements, and returns
    // the SQLCODEs that it printed.
    // Without a script, no connection is expected.
    std::vector<std::string> run_client(const std::string& parameters, const std::vector<std::string>& statements,
                                        const Script& script, const SharedMemoryPort::AdjustReply& adjust = {}) {
        std::thread server;
        if (script)
            server = std::thread{[&] {
                std::unique_ptr<SharedMemoryLink> link = port.accept(adjust);
                ASSERT_TRUE(link);
                SharedMemoryLink& raw = *link;
                Conversation conversation{std::move(link)};
                script(conversation, raw);
                conversation.wait_for_the_end();
            }};
        std::string command = build_path("test_programs\\shm_client.exe") + " \"" + parameters + "\"";
        for (const std::string& statement : statements) command += " \"" + statement + "\"";
        const ProgramResult result = run_program(command);
        if (server.joinable()) server.join();
        EXPECT_EQ(result.exit_code, 0U) << result.output;
        return lines_of(result.output);
    }

    // The server is found by its name in lower case.
    [[nodiscard]] std::string login() const {
        std::string upper_case = name;
        std::ranges::transform(upper_case, upper_case.begin(), [](unsigned char c) { return std::toupper(c); });
        return "UID=u;PWD=p;IgnoreCache=YES;ENG=" + upper_case;
    }

    const std::string name = unique_name("shm");
    SharedMemoryPort port{name};
};

TEST_F(SharedMemoryServer, ARequestOfManyPacketsArrivesWholeAndInOrderWhileTheServerPausesReading) {
    const std::string statement = "SELECT '" + std::string(40'000 - 9, 'x') + "'";
    const auto script = [&](Conversation& server, SharedMemoryLink& link) {
        EXPECT_EQ(ByteString(link.request.begin(), link.request.begin() + 4), hex("24000000"));
        EXPECT_EQ(link.mailbox.at(ring_word(mailbox_field::to_server, ring_field::capacity)), mailbox_ring_capacity);
        EXPECT_EQ(link.mailbox.at(ring_word(mailbox_field::to_client, ring_field::capacity)), mailbox_ring_capacity);

        server.accept_login();
        EXPECT_EQ(link.registration.at(slot_flags + 4 * server_slot), 1U);
        EXPECT_EQ(link.registration.at(any_signalled), 1U);

        ASSERT_TRUE(link.wait_for_full_ring());
        const Incoming incoming = server.receive();
        EXPECT_GE(incoming.packets.size(), 6U);
        const std::vector<Item> items = incoming.items();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().tag, request::execute_immediate);
        EXPECT_EQ(items.front().data, statement);
        server.answer(Items{}.end().number(tag::cursor_id, 0U).success());
    };
    EXPECT_THAT(run_client(login(), {std::to_string(statement.size())}, script), ElementsAre("0", "0"));
}

TEST_F(SharedMemoryServer, AReplyThatNamesNoUsableSlotOrSectionFailsTheConnect) {
    const std::function<void(const Section&)> spoilers[] = {
        [](const Section& reply) { reply.at<uint16_t>(connect_field::slot) = 256; },
        [](const Section& reply) { reply.at(connect_field::registration) = 0xFFF0; },
        [](const Section& reply) { reply.at(connect_field::event) = 0; },
    };
    for (const auto& spoil : spoilers) {
        const auto nothing = [](Conversation&, SharedMemoryLink&) {};
        EXPECT_THAT(run_client(login(), {}, nothing, spoil), ElementsAre("-832"));
    }

    // Once more in this process, which has the library count what it keeps.
    Client client;
    for (const auto& spoil : spoilers) {
        std::thread server{[&] { EXPECT_TRUE(port.accept(spoil)); }};
        EXPECT_EQ(client.connect(login()), -832);
        server.join();
    }
}

TEST_F(SharedMemoryServer, TheConnectionAfter256TakesTheFirstSlotOfANewRegistration) {
    constexpr size_t count = shm_slots + 1;
    struct Registration {
        uint16_t slot;
        uint32_t section;
    };
    std::vector<Registration> requested;
    std::vector<std::thread> conversations;
    std::thread acceptor{[&] {
        while (requested.size() < count) {
            std::unique_ptr<SharedMemoryLink> link = port.accept();
            ASSERT_TRUE(link);
            const std::string_view request{reinterpret_cast<const char*>(link->request.data()), link->request.size()};
            requested.push_back({unpacked<uint16_t>(request, connect_field::slot),
                                 unpacked<uint32_t>(request, connect_field::registration)});
            conversations.emplace_back([link = std::move(link)]() mutable {
                Conversation server{std::move(link)};
                server.accept_login();
                server.wait_for_the_end();
            });
        }
    }};
    {
        Client client;
        for (size_t each = 0; each < count; ++each) {
            ASSERT_EQ(client.connect(login() + ";CON=c" + std::to_string(each)), 0) << client.message();
        }
        acceptor.join();
    }
    for (std::thread& conversation : conversations) conversation.join();

    for (size_t each = 0; each < shm_slots; ++each) {
        EXPECT_EQ(requested[each].slot, each);
        EXPECT_EQ(requested[each].section, requested.front().section);
    }
    EXPECT_EQ(requested.back().slot, 0);
    EXPECT_NE(requested.back().section, requested.front().section);
}

TEST_F(SharedMemoryServer, AQueueThatCannotBeUsedFindsNoServerAndIsLeftUnlocked) {
    const std::function<void(const SharedMemoryPort&)> spoilers[] = {
        [](const SharedMemoryPort& other) { other.queue.at(queue_field::mutex) = 0xFFF0; },
        // A handle that no wait accepts.
        [](const SharedMemoryPort& other) { other.queue.at(queue_field::mutex) = number_of(other.queue.handle()); },
        [](const SharedMemoryPort& other) { other.queue.at<uint16_t>(queue_field::capacity) = 0; },
        [](const SharedMemoryPort& other) { other.queue.at<uint16_t>(queue_field::next) = 256; },
    };
    for (const auto& spoil : spoilers) {
        const std::string other_name = unique_name("queue");
        const SharedMemoryPort other{other_name};
        spoil(other);
        const uint16_t next = other.queue.at<uint16_t>(queue_field::next);
        EXPECT_THAT(run_client("UID=u;PWD=p;IgnoreCache=YES;ENG=" + other_name, {}, {}), ElementsAre("-100"));
        EXPECT_EQ(other.queue.at<uint16_t>(queue_field::next), next) << "nothing was posted";
        EXPECT_EQ(WaitForSingleObject(other.queue_mutex.get(), 0), WAIT_OBJECT_0);
        ReleaseMutex(other.queue_mutex.get());
    }
}

TEST_F(SharedMemoryServer, APortOfAServerThatHasEndedFindsNoServer) {
    const std::string ended = unique_name("ended");
    const Section mapping = Section::create(64, ("Tarnel_SharedMemPort_" + ended).c_str());
    mapping.at(16) = 0xFFFF'FFF0;  // no process has that id
    EXPECT_THAT(run_client("UID=u;PWD=p;IgnoreCache=YES;ENG=" + ended, {}, {}), ElementsAre("-100"));
}

TEST_F(SharedMemoryServer, AQueueMutexThatItsHolderLeftIsTakenOver) {
    std::thread{[&] { WaitForSingleObject(port.queue_mutex.get(), 0); }}.join();
    EXPECT_THAT(run_client(login(), {}, [](Conversation& server, SharedMemoryLink&) { server.accept_login(); }),
                ElementsAre("0"));
}

TEST_F(SharedMemoryServer, AMailboxThatTheServerClosesOrSpoilsEndsTheRequestWithAnError) {
    const std::function<void(SharedMemoryLink&)> endings[] = {
        [](SharedMemoryLink& link) { link.close(); },
        [](SharedMemoryLink& link) {
            link.mailbox.at(ring_word(mailbox_field::to_client, ring_field::write)) = mailbox_ring_capacity;
            link.wake_client();
        },
        [](SharedMemoryLink& link) {
            link.mailbox.at(ring_word(mailbox_field::to_client, ring_field::read)) = UINT32_MAX;
            link.wake_client();
        },
        // The first packet ends the connection, and the reply behind it must not reach it.
        [](SharedMemoryLink& link) {
            constexpr uint8_t no_such_kind = 0xEE;
            link.send(encode_packet({.kind = no_such_kind, .flags = packet_bit::last, .body = {1}}));
            link.send(encode_packet({.flags = packet_bit::last, .body = hex("00")}));
        },
    };
    for (const auto& end : endings) {
        const auto script = [&](Conversation& server, SharedMemoryLink& link) {
            server.accept_login();
            server.expect_request(request::execute_immediate);
            end(link);
        };
        const std::vector<std::string> codes = run_client(login(), {"SELECT 1"}, script);
        ASSERT_EQ(codes.size(), 2U);
        EXPECT_EQ(codes[0], "0");
        EXPECT_LT(std::stoi(codes[1]), 0);
    }
}

TEST(SharedMemoryAlone, AConnectionThatNamesNoServerGoesToTheDefaultOne) {
    const std::string client = build_path("test_programs\\shm_client.exe") + " UID=u;PWD=p";
    EXPECT_THAT(lines_of(run_program(client).output), ElementsAre("-100")) << "there is no default server yet";

    const std::string name = unique_name("shm");
    SharedMemoryPort port{name};
    ASSERT_TRUE(port.become_default());
    std::thread server{[&] {
        Conversation conversation{port.accept()};
        conversation.accept_login();
        conversation.wait_for_the_end();
    }};
    const ProgramResult result = run_program(client);
    server.join();
    EXPECT_THAT(lines_of(result.output), ElementsAre("0"));
}

TEST(SharedMemoryAlone, AStopThatNamesNoServerGoesOverTheConnectionToTheDefaultOne) {
    SharedMemoryPort port{unique_name("shm")};
    ASSERT_TRUE(port.become_default());
    std::thread server{[&] {
        Conversation conversation{port.accept()};
        conversation.accept_login();
        conversation.expect_request(request::stop_server);
        conversation.answer(Items{}.success());
        conversation.wait_for_the_end();
    }};
    {
        Client client;
        ASSERT_EQ(client.connect("UID=u;PWD=p;IgnoreCache=YES"), 0) << client.message();
        EXPECT_EQ(db_stop_engine(client, ""), 1) << client.message();
    }
    server.join();
}

TEST(SharedMemory, AServerThatIsKilledInTheMiddleOfARequestEndsItWithAnError) {
    TestServer server;
    Client client;
    ASSERT_EQ(client.connect(server.login()), 0) << client.message();
    std::thread killer{[&] {
        while (db_is_working(client) == 0) std::this_thread::yield();
        server.kill();
    }};
    const std::string endless =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";
    EXPECT_THAT(client.execute(endless), testing::AnyOf(-85, -308));
    killer.join();
    EXPECT_EQ(client.execute("SELECT 1"), -101);
}

}  // namespace
}  // namespace qv::test

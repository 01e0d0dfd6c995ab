// Replies over shared memory from the test server, behind which it closes its mailbox at once, or its process ends.
// All of the reply is read; only the request after it meets the loss.
#include <string>

#include "end_to_end/link_end/server_replies.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

// The largest packets, so that a reply of several fits the ring at once.
const std::string largest_packets = ";CBSIZE=16000";

// The server posts the packets of its last reply that its ring takes, four of them, without waking the client, then
// closes the mailbox and wakes it once: the client finds them together with the close. A reply of more packets has
// the others taken first. Nothing needs to hold the reader back.
const ReplyCase closed_mailbox_cases[] = {
    {"LongValueOfFourPackets", nothing, long_value<40'000>},
    {"LongValueOf1000000Bytes", nothing, long_value<1'000'000>},
    {"ArrayOf1000Rows", open_rows, fetch_array},
    {"Refusal", nothing, execute_refused},
};

// `way` is the server's -end-by.
class SharedMemoryServer : public testing::TestWithParam<ReplyCase> {
protected:
    explicit SharedMemoryServer(const std::string& way) : server{"-end-after " + marker + " -end-by " + way} {}

    void connect_and_prepare() {
        ASSERT_EQ(client.connect(server.login() + largest_packets), 0) << client.message();
        GetParam().prepare(client);
    }

    TestServer server;
    Client client;
};

class ClosedMailboxBehindTheReply : public SharedMemoryServer {
protected:
    ClosedMailboxBehindTheReply() : SharedMemoryServer{"close"} {}
};

TEST_P(ClosedMailboxBehindTheReply, TheWholeReplyIsReadAndTheNextRequestMeetsTheLoss) {
    ASSERT_NO_FATAL_FAILURE(connect_and_prepare());
    GetParam().request(client);
    client.execute("SELECT 1");
    EXPECT_EQ(client.outcome(), loss_outcome);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, ClosedMailboxBehindTheReply, testing::ValuesIn(closed_mailbox_cases),
                         [](const testing::TestParamInfo<ReplyCase>& info) { return std::string{info.param.name}; });

// Behind the reply the server posts a packet that lies outside its section. The client cannot take it, which ends
// the link as a communication error, but what came before it is read.
class SpoiledRingBehindTheReply : public SharedMemoryServer {
protected:
    SpoiledRingBehindTheReply() : SharedMemoryServer{"spoil"} {}
};

TEST_P(SpoiledRingBehindTheReply, TheWholeReplyIsReadAndTheNextRequestMeetsTheLoss) {
    ASSERT_NO_FATAL_FAILURE(connect_and_prepare());
    GetParam().request(client);
    client.execute("SELECT 1");
    EXPECT_EQ(client.outcome(), communication_error_outcome);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, SpoiledRingBehindTheReply, testing::ValuesIn(closed_mailbox_cases),
                         [](const testing::TestParamInfo<ReplyCase>& info) { return std::string{info.param.name}; });

// The server's process ends right behind the reply, which it posts as usual. The reader is held back until the library
// has noticed, so the reply must fit the ring: the server waits for room that a held reader never makes. The library
// tells the request after it that the server has gone.
const ReplyCase ended_process_cases[] = {
    {"LongValueOfFourPackets", nothing, long_value<40'000>},
    {"Refusal", nothing, execute_refused},
};

class EndedServerBehindTheReply : public SharedMemoryServer {
protected:
    EndedServerBehindTheReply() : SharedMemoryServer{"exit"} {}
};

TEST_P(EndedServerBehindTheReply, TheWholeReplyIsReadAndTheNextRequestMeetsTheLoss) {
    ASSERT_NO_FATAL_FAILURE(connect_and_prepare());
    {
        const ReadersAwaitLinkEnd held;
        GetParam().request(client);
    }
    client.execute("SELECT 1");
    EXPECT_EQ(client.outcome(), communication_error_outcome);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, EndedServerBehindTheReply, testing::ValuesIn(ended_process_cases),
                         [](const testing::TestParamInfo<ReplyCase>& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace qv::test

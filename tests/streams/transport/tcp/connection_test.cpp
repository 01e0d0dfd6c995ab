#include <cstring>
#include <future>
#include <thread>

#include "streams/transport/tcp/started_port.h"
#include "support/wire/sockets.h"

namespace qv {
namespace {

using test::ByteString;
using test::eventually;
using test::hex;
using testing::ElementsAre;
using testing::IsEmpty;

class Owner final : public TransportOwner {
public:
    explicit Owner(DebugLogClient* log) : log_{log} {}

    bool on_packet(PacketBuffer packet) override {
        if (before_packet) before_packet();
        const std::lock_guard guard{lock_};
        packets_.emplace_back(packet->packet().begin(), packet->packet().end());
        return accepts;
    }
    void accept_error(uint32_t code) override {
        const std::lock_guard guard{lock_};
        errors_.push_back(code);
        wakes_before_error = wakes_.size();
    }
    void begin_arrivals() override { ++arrival_batches; }
    void end_arrivals() override {
        const std::lock_guard guard{lock_};
        wakes_.push_back(packets_.size());
        ++wake_count;
    }
    void put_complete(PacketBuffer buffer) override { completed_puts.push_back(buffer != nullptr); }
    void close(close_mode) override {}
    Ref<DebugLogClient> log() const override { return log_; }

    // Each waits until there are so many.
    std::vector<ByteString> packets(size_t count = 0) const { return awaited(packets_, count); }
    std::vector<uint32_t> errors(size_t count = 0) const { return awaited(errors_, count); }
    // How many packets had come at each end of a batch.
    std::vector<size_t> wakes(size_t count = 0) const { return awaited(wakes_, count); }

    std::function<void()> before_packet;
    bool accepts = true;
    std::vector<bool> completed_puts;  // whether each brought its buffer
    std::atomic<int> arrival_batches = 0;
    std::atomic<size_t> wakes_before_error = 0;
    std::atomic<size_t> wake_count = 0;

private:
    template <class T>
    std::vector<T> awaited(const std::vector<T>& events, size_t count) const {
        std::vector<T> copy;
        EXPECT_TRUE(eventually([&] {
            const std::lock_guard guard{lock_};
            copy = events;
            return copy.size() >= count;
        }));
        return copy;
    }

    Ref<DebugLogClient> log_;
    mutable std::mutex lock_;
    std::vector<ByteString> packets_;
    std::vector<uint32_t> errors_;
    std::vector<size_t> wakes_;
};

const ByteString opening = hex("19 20 0005 AA");

// A connection whose other end the test holds. The test's thread is the one that receives overlapped.
class Connected : public test::StartedPort {
protected:
    void open(bool overlapped, const std::string& host_text = "127.0.0.1") {
        if (!overlapped) start("DLL=" + test::version_1_library());
        ASSERT_EQ(tcp_pconn::uses_overlapped_connections(), overlapped);
        ASSERT_EQ(connect("Verify=no;Host=" + test::at(host_text, listener.port())), transport_result::ok);
        peer = std::make_unique<test::SocketLink>(listener.accept().value(), 30);
        connection().set_pool(pool);
        connection().set_owner(&owner);
    }

    c_strm_conn& connection() { return *attempt.connection; }

    PacketBuffer packet_of(const ByteString& bytes) {
        PacketBuffer packet = pool.get_buffer(buffer_storage::heap);
        std::ranges::copy(bytes, packet->header());
        packet->set_packet_length(bytes.size());
        return packet;
    }

    void reset_peer() {
        const linger at_once{.l_onoff = 1, .l_linger = 0};
        setsockopt(peer->socket(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&at_once), sizeof at_once);
        peer.reset();
    }

    test::ServerSocket listener{test::socket_kind::stream};
    std::unique_ptr<test::SocketLink> peer;
    c_strm_buffer_pool pool{host.pools.default_pool(), 4};
    Owner owner{host.log_client()};
};

class EitherConnection : public Connected, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Connected::SetUp();
        open(overlapped());
    }

    static bool overlapped() { return GetParam(); }
    static uint32_t orderly_close() { return overlapped() ? WSAECONNRESET : 0; }
};

INSTANTIATE_TEST_SUITE_P(Tcp, EitherConnection, testing::Bool(),
                         [](const auto& info) { return info.param ? "Overlapped" : "WindowMessages"; });

TEST_P(EitherConnection, CarriesManyPacketsBothWays) {
    pool.change_packet_size(max_packet_size);
    connection().receive();
    std::thread echo{[this] {
        while (const std::optional<ByteString> packet = peer->receive()) peer->send(*packet);
    }};

    std::vector<ByteString> sent;
    for (size_t length = 4; length <= max_packet_size; length += 129) {
        ByteString& bytes = sent.emplace_back(length, static_cast<uint8_t>(length));
        bytes[0] = to_underlying(packet_type::app_connect);
        strm_pkt_set_length(bytes.data(), bytes.data() + length);
        PacketBuffer packet = packet_of(bytes);
        EXPECT_EQ(connection().put(packet), transport_result::ok);
        EXPECT_TRUE(packet);
        connection().wait_io();
    }
    EXPECT_TRUE(owner.packets(sent.size()) == sent);

    EXPECT_EQ(connection().write_raw(opening), opening.size());
    EXPECT_EQ(owner.packets(sent.size() + 1).back(), opening);
    connection().close();
    echo.join();
}

// The window-message connection's socket cannot be made blocking while its window watches it.
TEST_P(EitherConnection, ABlockingPutSendsItsPacketBeforeItReturns) {
    connection().receive();
    const PacketBuffer packet = packet_of(opening);
    EXPECT_EQ(connection().put_blocking(packet.get()), transport_result::ok);
    EXPECT_EQ(peer->receive(), opening);

    peer->send(opening);
    EXPECT_THAT(owner.packets(1), ElementsAre(opening));
}

TEST_P(EitherConnection, DeliversWhatCameBeforeTheStartAndThenThePeersClose) {
    connection().clear_owner();
    ByteString stream = opening;
    constexpr size_t repeats = 10000;
    for (size_t i = 0; i < repeats; ++i) stream.insert(stream.end(), {0x1A, 0, 0, 4});
    stream.insert(stream.end(), {0x18, 0, 0, 9, 1});
    peer->send(stream);
    peer.reset();

    connection().set_owner(&owner);
    connection().receive();
    EXPECT_THAT(owner.errors(1), ElementsAre(orderly_close()));
    EXPECT_EQ(owner.packets().size(), 1 + repeats);
}

TEST_P(EitherConnection, OnlyTheOverlappedOneDeliversDiscoveryPackets) {
    connection().receive();
    for (const uint8_t byte : hex("1B 00 0008 00000000  19 20 0005 AA")) peer->send({byte});
    const std::vector<ByteString> packets = owner.packets(overlapped() ? 2 : 1);
    EXPECT_EQ(packets.front(), overlapped() ? hex("1B 00 0008 00000000") : opening);
    EXPECT_EQ(packets.back(), opening);
}

TEST_P(EitherConnection, GivesUpOnAMalformedStream) {
    connection().receive();
    peer->send(hex("19 20 0005 AA  18 00 0000  18 00 0004"));
    EXPECT_THAT(owner.errors(1), ElementsAre(malformed_stream_error));
    EXPECT_THAT(owner.packets(), ElementsAre(opening));
    EXPECT_TRUE(host.logged(msg::malformed_packet_stream, overlapped() ? "127.0.0.1" : "127.0.0.1 [p=0]", ""));
}

TEST_P(EitherConnection, ReportsAResetAndFailsLaterPuts) {
    connection().receive();
    reset_peer();

    // Under Wine a window notification may use the error up, and the read then finds an orderly end.
    EXPECT_THAT(owner.errors(1), ElementsAre(testing::AnyOf(WSAECONNRESET, orderly_close())));

    PacketBuffer packet = packet_of(opening);
    EXPECT_EQ(connection().put(packet), transport_result::failed);
    EXPECT_TRUE(packet);
}

TEST_P(EitherConnection, ACloseEndsTheLinkWithoutThePeersHelp) {
    connection().receive();
    connection().close();
    EXPECT_THAT(owner.errors(1), ElementsAre(orderly_close()));
    EXPECT_TRUE(eventually([this] { return connection().is_closed(); }));
    EXPECT_EQ(peer->receive(), std::nullopt);
    EXPECT_EQ(host.count(msg::transport_connection_closed), 1);
    EXPECT_FALSE(connection().trace());
}

TEST_P(EitherConnection, ACloseBeforeTheStartIsReportedToo) {
    connection().close();
    connection().receive();
    EXPECT_THAT(owner.errors(1), ElementsAre(orderly_close()));
}

TEST_P(EitherConnection, DeletionWaitsForADeliveryOnAnotherThread) {
    std::promise<void> entered;
    std::atomic<bool> receiving = false;
    std::atomic<bool> deleted = false;
    owner.before_packet = [&] {
        entered.set_value();
        Sleep(200);
        EXPECT_FALSE(deleted);
    };
    std::thread controller{[&] {
        connection().receive();
        receiving = true;
        EXPECT_TRUE(eventually([&] { return deleted.load(); }));
    }};
    EXPECT_TRUE(eventually([&] { return receiving.load(); }));
    peer->send(opening);
    entered.get_future().wait();
    attempt.connection.reset();
    deleted = true;
    controller.join();
    EXPECT_THAT(owner.packets(), ElementsAre(opening));
}

TEST_F(Connected, TheWindowConnectionForgetsAnOwnerThatRefusesAPacket) {
    open(false);
    owner.accepts = false;
    connection().receive();
    peer->send(hex("19 20 0005 AA  18 00 0004"));
    EXPECT_TRUE(eventually([this] { return !connection().owner(); }));
    attempt.connection.reset();
    EXPECT_THAT(owner.packets(), ElementsAre(opening));
}

TEST_F(Connected, TheWindowConnectionPassesOnTheErrorOfARead) {
    open(false);
    winsock_table.recv = [](auto...) { return test::fail_with(WSAENETRESET); };
    EXPECT_EQ(connection().receive(), transport_result::failed);
    EXPECT_THAT(owner.errors(), ElementsAre(WSAENETRESET));
}

TEST_F(Connected, KnowsItsIpv6PeerAndCutsItsTextInTheLog) {
    open(true, "(2001:db8::1)");
    EXPECT_EQ(port->address_text(connection().peer_address()), "2001:db8::1");
    EXPECT_EQ(connection().peer_port(), listener.port());

    connection().set_peer_address({link_protocol::tcpip, "2001:db8::1234:5678"});
    connection().receive();
    peer->send(hex("18 00 0004"));
    EXPECT_THAT(owner.errors(1), ElementsAre(malformed_stream_error));
    EXPECT_TRUE(host.logged(msg::malformed_packet_stream, "2001:db8::1234:", ""));
}

TEST_F(Connected, AReceiveWhoseThreadHasEndedIsNotLeftBehind) {
    open(true);
    std::thread{[this] { connection().receive(); }}.join();
    // The fixture finds the thread's handles if the receive still holds them.
    attempt.connection.reset();
    EXPECT_THAT(owner.errors(), IsEmpty());
}

TEST_F(Connected, ACompletionAfterTheDeletionTouchesNothing) {
    open(true);
    const Event posted;
    const Event deleted;
    std::thread busy_controller{[&] {
        connection().receive();
        posted.set();
        EXPECT_EQ(deleted.wait(wait_forever), wait_result::signalled);
        const int64_t blocks = qv_checked_state.live_blocks;
        EXPECT_TRUE(sleep_alertable_ms(30000));
        EXPECT_LT(qv_checked_state.live_blocks, blocks);
    }};
    EXPECT_EQ(posted.wait(wait_forever), wait_result::signalled);
    peer->send(opening);
    connection().close();
    EXPECT_FALSE(connection().is_closed());
    attempt.connection.reset();
    deleted.set();
    busy_controller.join();
    EXPECT_THAT(owner.packets(), IsEmpty());
    EXPECT_THAT(owner.errors(), IsEmpty());
}

// The socket takes only two bytes of a put; the rest meets `overlapped_send`.
class PartialSend : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        open(true);
        overlapped_send = WSASend;
        winsock_table.WSASend = [](SOCKET socket, WSABUF* data, DWORD count, DWORD* sent, DWORD flags,
                                   WSAOVERLAPPED* record, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
            if (record != nullptr) return overlapped_send(socket, data, count, sent, flags, record, routine);
            WSABUF part{std::min<ULONG>(data->len, 2), data->buf};
            return WSASend(socket, &part, 1, sent, flags, nullptr, nullptr);
        };
    }

    static inline decltype(&WSASend) overlapped_send;
};

TEST_F(PartialSend, IsFinishedOverlappedAndHandsTheBufferBack) {
    PacketBuffer packet = packet_of(opening);
    EXPECT_EQ(connection().put(packet), transport_result::pending);
    EXPECT_FALSE(packet);
    EXPECT_EQ(peer->receive(), opening);
    EXPECT_TRUE(eventually([this] { return !owner.completed_puts.empty(); }));
    EXPECT_THAT(owner.completed_puts, ElementsAre(true));
}

TEST_F(PartialSend, ThatCannotBeginLeavesTheBufferWithTheCaller) {
    overlapped_send = [](auto...) { return test::fail_with(WSAENETDOWN); };
    PacketBuffer packet = packet_of(opening);
    EXPECT_EQ(connection().put(packet), transport_result::failed);
    EXPECT_TRUE(packet);
    EXPECT_TRUE(host.logged(msg::socket_call_failed, "WSASend()", WSAENETDOWN));
    connection().close();
    EXPECT_TRUE(connection().is_closed());
}

TEST_F(PartialSend, ThatFailsLaterReturnsTheBufferToItsPool) {
    static std::function<void()> fail_now;
    overlapped_send = [](SOCKET, WSABUF*, DWORD, DWORD*, DWORD, WSAOVERLAPPED* record,
                         LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
        fail_now = [=] { routine(WSAECONNABORTED, 0, record, 0); };
        return test::fail_with(WSA_IO_PENDING);
    };
    PacketBuffer packet = packet_of(opening);
    const size_t free_buffers = pool.free_count(buffer_storage::heap);
    EXPECT_EQ(connection().put(packet), transport_result::pending);

    fail_now();
    EXPECT_THAT(owner.completed_puts, ElementsAre(false));
    EXPECT_EQ(pool.free_count(buffer_storage::heap), free_buffers + 1);
    EXPECT_TRUE(host.logged(msg::socket_call_failed, "put_complete()", WSAECONNABORTED));
}

// The reads of an overlapped connection are served from `served`, each with as much as it asks for, and complete when
// the test says. Once the bytes are used up, reads go to the socket.
class ServedReads : public Connected {
protected:
    static constexpr size_t usual_read = 64000;
    static constexpr size_t largest_read = 4 * usual_read;

    void SetUp() override {
        Connected::SetUp();
        open(true);
        pool.change_packet_size(max_packet_size);
        served.clear();
        taken = 0;
        asked.clear();
        woken_before.clear();
        watched = &owner;
        at_once = false;
        failure_after = 0;
        waits_at = 0;
        socket_read = winsock_table.WSARecv;
        winsock_table.WSARecv = [](SOCKET socket, WSABUF* room, DWORD rooms, DWORD* received, DWORD* flags,
                                   WSAOVERLAPPED* record, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
            asked.push_back(room->len);
            woken_before.push_back(watched->wake_count);
            const size_t size = std::min<size_t>(room->len, served.size() - taken);
            if (size == 0 && failure_after != 0) return test::fail_with(failure_after);
            if (size == 0) return socket_read(socket, room, rooms, received, flags, record, routine);
            std::memcpy(room->buf, served.data() + taken, size);
            taken += size;
            // Even a read that finishes at once reports through its routine.
            completion = [=] { routine(0, static_cast<DWORD>(size), record, 0); };
            if (!at_once || asked.size() == waits_at) return test::fail_with(WSA_IO_PENDING);
            *received = static_cast<DWORD>(size);
            return 0;
        };
    }

    // So many packets of the largest size, each filled with its number, and the opening packet at the end. The first
    // opens the connection; the others are data packets of one message, which the last of them ends.
    std::vector<ByteString> serve_packets(size_t count) {
        std::vector<ByteString> packets;
        for (size_t number = 0; number < count; ++number) {
            ByteString& bytes = packets.emplace_back(max_packet_size, static_cast<uint8_t>(number));
            bytes[0] = to_underlying(number == 0 ? packet_type::app_connect : packet_type::data);
            bytes[1] = number + 1 == count ? PacketFlags{packet_flag::end_of_message}.bits() : 0;
            strm_pkt_set_length(bytes.data(), bytes.data() + bytes.size());
        }
        packets.push_back(opening);
        for (const ByteString& packet : packets) served.insert(served.end(), packet.begin(), packet.end());
        return packets;
    }

    // Completes reads one after the other, at most so many.
    void complete_reads(size_t count = SIZE_MAX) {
        while (completion && count-- > 0) std::exchange(completion, {})();
    }

    static inline decltype(&WSARecv) socket_read;
    static inline ByteString served;
    static inline size_t taken;
    static inline std::vector<size_t> asked;
    // How many times the reader had been woken when each read was asked for.
    static inline std::vector<size_t> woken_before;
    static inline const Owner* watched;
    static inline std::function<void()> completion;
    // Whether the served reads finish at once, and the error of the read after them, if it is not to go to the socket.
    static inline bool at_once;
    static inline uint32_t failure_after;
    // The read, counted from 1, that waits though the others finish at once; 0 for none.
    static inline size_t waits_at;
};

TEST_F(ServedReads, ALongReplyComesWholeThroughGrowingReadsAndTheUsualOneFollowsIt) {
    // The first three reads fill their rooms exactly, and the third ends the message; the fourth gets only the opening
    // packet.
    const std::vector<ByteString> sent = serve_packets((usual_read + 2 * usual_read + largest_read) / max_packet_size);
    connection().receive();
    complete_reads(3);
    const int64_t before_short_read = qv_checked_state.live_bytes;
    complete_reads();
    const int64_t after_short_read = qv_checked_state.live_bytes;

    // The read behind the end of the message has the usual room, though the one before it filled its larger room, so
    // that an idle connection keeps no more than that.
    EXPECT_THAT(asked, ElementsAre(usual_read, 2 * usual_read, largest_read, usual_read, usual_read));
    EXPECT_TRUE(owner.packets(sent.size()) == sent);
    EXPECT_EQ(owner.arrival_batches, 4) << "each read that waits wakes the reader once";
    EXPECT_LT(after_short_read - before_short_read, int64_t{usual_read} / 2) << "no larger room is taken again";
    EXPECT_THAT(owner.errors(), IsEmpty());
}

// However long a reply, the reader is woken whenever a run of reads has brought about half a megabyte.
// The parameter is the read, counted from 1, that waits though the others finish at once, or 0 for none. A read that
// waits wakes the reader, and the run behind it counts from there.
class LongRuns : public ServedReads, public testing::WithParamInterface<size_t> {};

INSTANTIATE_TEST_SUITE_P(Tcp, LongRuns, testing::Values(0, 4),
                         [](const auto& info) { return info.param == 0 ? "AllAtOnce" : "TheFourthWaits"; });

TEST_P(LongRuns, WakeTheReaderOnceARunHasBroughtTheMostItMayHoldBack) {
    at_once = true;
    waits_at = GetParam();
    const std::vector<ByteString> sent = serve_packets(88);
    connection().receive();
    complete_reads();

    EXPECT_TRUE(owner.packets(sent.size()) == sent);
    EXPECT_THAT(asked, ElementsAre(usual_read, 2 * usual_read, largest_read, largest_read, largest_read, largest_read,
                                   largest_read, usual_read));
    if (GetParam() == 0) {
        EXPECT_THAT(woken_before, ElementsAre(0, 0, 0, 0, 1, 1, 2, 3));
    } else {
        EXPECT_THAT(woken_before, ElementsAre(0, 0, 0, 0, 1, 2, 2, 3));
    }
    EXPECT_THAT(owner.errors(), IsEmpty());
}

// Reads that fill their rooms and finish at once follow one another without a wait, so the reader is woken once: after
// the first that does not fill its room, before the next read is asked for, and so before the end of the link is
// reported. The parameter is the error of the read after the served ones, or 0 for a read that waits on the socket.
class ReadsAtOnce : public ServedReads, public testing::WithParamInterface<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Tcp, ReadsAtOnce, testing::Values(0, WSAECONNRESET),
                         [](const auto& info) { return info.param == 0 ? "ThenAWait" : "ThenAReset"; });

TEST_P(ReadsAtOnce, WakeTheReaderOnceAfterTheLast) {
    at_once = true;
    failure_after = GetParam();
    const std::vector<ByteString> sent = serve_packets(2 * largest_read / max_packet_size);
    connection().receive();
    complete_reads();

    EXPECT_TRUE(owner.packets(sent.size()) == sent);
    EXPECT_THAT(owner.wakes(1), ElementsAre(sent.size()));
    EXPECT_THAT(woken_before, ElementsAre(0, 0, 0, 0, 1));
    if (GetParam() == 0) {
        EXPECT_THAT(owner.errors(), IsEmpty());
    } else {
        EXPECT_THAT(owner.errors(1), ElementsAre(GetParam()));
        EXPECT_EQ(owner.wakes_before_error, 1U);
    }
}

TEST_F(ServedReads, WithoutMemoryForALargerRoomTheUsualOneServes) {
    const std::vector<ByteString> sent = serve_packets(2 * largest_read / max_packet_size);
    PacketBuffer{pool.get_buffer(buffer_storage::heap)}.reset();  // so that the packets need no new buffer
    connection().receive();
    qv_checked_state.attempts_to_pass = 0;
    qv_checked_state.attempts_to_fail = 1000;
    complete_reads();
    qv_checked_state.attempts_to_fail = 0;

    EXPECT_THAT(asked, testing::Each(usual_read));
    EXPECT_EQ(asked.size(), served.size() / usual_read + 2);
    EXPECT_TRUE(owner.packets(sent.size()) == sent);
    EXPECT_THAT(owner.errors(), IsEmpty());
}

}  // namespace
}  // namespace qv

// TLS on the overlapped TCP/IP connection, through the OpenSSL provider, to a TLS server of the test's own. Inside a
// message, a read that fills its room holds back the reader's wake for the next, which most likely finishes at once.
// Over TLS the reader must be woken just as over a plain connection: once the message is whole, however the records
// fall on the packets and the reads on the records, and whenever the next read has to wait, even when a read brought
// only part of a record and so no plaintext at all.
//
// What the server sends reaches the library through its reads of a pipe in place of the socket. The test lets the
// pipe's bytes through as it chooses; a read takes as much as its room and the pipe allow, finishes at once when there
// is any, and otherwise waits for more. The client's bytes reach the server over the socket.
#include <windows.h>
#include <winsock2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "qvtls.h"
#include "streams/client.h"
#include "streams/link_start.h"
#include "streams/packet.h"
#include "streams/transport/net/network.h"
#include "streams/transport/net/winsock_table.h"
#include "streams/transport/ports.h"
#include "support/environment.h"
#include "support/wire/sockets.h"
#include "utils/etc/locale_cache.h"
#include "utils/language_message_source.h"
#include "utils/os/thread.h"

namespace qv::test {
namespace {

using testing::ElementsAreArray;

constexpr size_t usual_read = 64000;
constexpr size_t largest_read = 4 * usual_read;

// Lets the reads that this thread posted complete meanwhile, until the condition holds.
template <class Condition>
bool settles(Condition condition) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (condition()) return true;
        SleepEx(10, TRUE);
    }
    return false;
}

// The server's side of TLS, through the provider that the library loads for its own side.
class ServerTls {
public:
    // All that the server sends goes to `sink`.
    ServerTls(const std::string& certificate_file, std::function<void(Bytes)> sink) : sink_{std::move(sink)} {
        const HMODULE module = LoadLibraryA("qvrsa10.dll");
        bind(module, create_error_, "CreateTlsError");
        bind(module, receive_bytes_, "TlsConnectionReceiveBytes");
        bind(module, write_, "TlsConnectionWrite");
        bind(module, destroy_connection_, "DestroyTlsConnection");
        bind(module, destroy_session_, "DestroyTlsSession");
        decltype(&CreateTlsSession) create_session = nullptr;
        decltype(&TlsSessionInit) init = nullptr;
        decltype(&TlsSessionSetCertFile) set_certificates = nullptr;
        decltype(&CreateTlsConnection) create_connection = nullptr;
        bind(module, create_session, "CreateTlsSession");
        bind(module, init, "TlsSessionInit");
        bind(module, set_certificates, "TlsSessionSetCertFile");
        bind(module, create_connection, "CreateTlsConnection");

        constexpr uint32_t role_server = 1;
        session_ = create_session(QV_TLS_CERTIFICATE_RSA, role_server);
        EXPECT_EQ(init(session_, &services, create_error_(), nullptr), QV_TLS_OK);
        EXPECT_EQ(set_certificates(session_, certificate_file.c_str()), QV_TLS_OK);
        connection_ = create_connection(this, session_, create_error_());
        EXPECT_NE(connection_, nullptr);
    }
    ServerTls(const ServerTls&) = delete;
    ServerTls& operator=(const ServerTls&) = delete;
    ~ServerTls() {
        destroy_connection_(connection_);
        destroy_session_(session_);
    }

    // What the client sent. It moves the handshake on.
    void receive(Bytes raw) { receive_bytes_(connection_, raw.data(), raw.size()); }

    // Nothing can be written before the handshake has ended.
    [[nodiscard]] bool established() { return write_(connection_, nullptr, 0) == QV_TLS_OK; }

    // Each call of at most 16384 bytes sends one record.
    void write(Bytes plain) { EXPECT_EQ(write_(connection_, plain.data(), plain.size()), QV_TLS_OK); }

private:
    template <class Entry>
    static void bind(HMODULE module, Entry& entry, const char* name) {
        entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        ASSERT_NE(entry, nullptr) << name;
    }

    static size_t send(void* context, const void* bytes, size_t length) {
        static_cast<ServerTls*>(context)->sink_({static_cast<const uint8_t*>(bytes), length});
        return length;
    }
    static void ignore(void* /*context*/) {}
    static void* no_lock() { return nullptr; }
    static void lock_nothing(void* /*lock*/) {}
    static void sleep(void* /*context*/, uint32_t milliseconds) { SleepEx(milliseconds, TRUE); }
    static constexpr qv_tls_services services{send, ignore, no_lock, lock_nothing, lock_nothing, lock_nothing, sleep};

    std::function<void(Bytes)> sink_;
    decltype(&CreateTlsError) create_error_ = nullptr;
    decltype(&TlsConnectionReceiveBytes) receive_bytes_ = nullptr;
    decltype(&TlsConnectionWrite) write_ = nullptr;
    decltype(&DestroyTlsConnection) destroy_connection_ = nullptr;
    decltype(&DestroyTlsSession) destroy_session_ = nullptr;
    qv_tls_session* session_ = nullptr;
    qv_tls_connection* connection_ = nullptr;
};

// The server's bytes on their way to the library's reads. A read completes through its routine, on the thread that
// asked for it, as the system's would. One at a time.
class Pipe {
public:
    Pipe() { instance = this; }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() { instance = nullptr; }

    // From now on what comes waits in the pipe until it is let through.
    void hold() {
        const std::lock_guard guard{lock_};
        passable_ = 0;
    }
    void let_through(size_t count) {
        const std::lock_guard guard{lock_};
        passable_ = count == SIZE_MAX ? SIZE_MAX : passable_ + count;
        complete_waiting();
    }

    void add(Bytes bytes) {
        const std::lock_guard guard{lock_};
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        added_ += bytes.size();
        complete_waiting();
    }

    // All that has ever come.
    [[nodiscard]] size_t added() {
        const std::lock_guard guard{lock_};
        return added_;
    }

    // A read waits, and the pipe lets nothing through.
    [[nodiscard]] bool dry() {
        const std::lock_guard guard{lock_};
        return waiting_ && (bytes_.empty() || passable_ == 0);
    }

    // The rooms of the reads that have been asked for.
    [[nodiscard]] std::vector<size_t> rooms() {
        const std::lock_guard guard{lock_};
        return rooms_;
    }

    // Ends the waiting read, as the end of the link would.
    void end() {
        const std::lock_guard guard{lock_};
        if (waiting_) complete(*std::exchange(waiting_, std::nullopt), 0);
    }

    // In place of the socket library's.
    static int WSAAPI read(SOCKET /*socket*/, WSABUF* room, DWORD /*rooms*/, DWORD* received, DWORD* /*flags*/,
                           WSAOVERLAPPED* record, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
        const HANDLE thread = OpenThread(THREAD_SET_CONTEXT, FALSE, GetCurrentThreadId());
        return instance->begin_read({*room, record, routine, thread}, *received);
    }

private:
    struct Read {
        WSABUF room;
        WSAOVERLAPPED* record;
        LPWSAOVERLAPPED_COMPLETION_ROUTINE routine;
        HANDLE thread;
    };
    struct Completion {
        LPWSAOVERLAPPED_COMPLETION_ROUTINE routine;
        WSAOVERLAPPED* record;
        DWORD count;
    };

    int begin_read(const Read& read, DWORD& received) {
        const std::lock_guard guard{lock_};
        rooms_.push_back(read.room.len);
        waiting_ = read;
        const size_t count = complete_waiting();
        if (count == 0) {
            WSASetLastError(WSA_IO_PENDING);
            return SOCKET_ERROR;
        }
        received = static_cast<DWORD>(count);
        return 0;
    }

    // Under the lock. How much the waiting read got; 0 when it still waits.
    size_t complete_waiting() {
        const size_t count = std::min({bytes_.size(), passable_, waiting_ ? size_t{waiting_->room.len} : 0});
        if (count == 0) return 0;
        std::copy_n(bytes_.begin(), count, waiting_->room.buf);
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(count));
        if (passable_ != SIZE_MAX) passable_ -= count;
        complete(*std::exchange(waiting_, std::nullopt), count);
        return count;
    }

    static void complete(const Read& read, size_t count) {
        auto* completion = new Completion{read.routine, read.record, static_cast<DWORD>(count)};
        QueueUserAPC(
            [](ULONG_PTR parameter) {
                const std::unique_ptr<Completion> done{reinterpret_cast<Completion*>(parameter)};
                done->routine(0, done->count, done->record, 0);
            },
            read.thread, reinterpret_cast<ULONG_PTR>(completion));
        CloseHandle(read.thread);
    }

    static inline Pipe* instance = nullptr;
    std::mutex lock_;  // guards the rest
    std::deque<uint8_t> bytes_;
    size_t added_ = 0;
    size_t passable_ = SIZE_MAX;
    std::optional<Read> waiting_;
    std::vector<size_t> rooms_;
};

// Stands in for the stream connection: it keeps the packets, and how many had come at each of the reader's wakes.
// All calls come on the thread that reads.
class Owner final : public TransportOwner {
public:
    bool on_packet(PacketBuffer packet) override {
        packets.emplace_back(packet->packet().begin(), packet->packet().end());
        return true;
    }
    void accept_error(uint32_t code) override { errors.push_back(code); }
    void end_arrivals() override { wakes.push_back(packets.size()); }
    void put_complete(PacketBuffer /*buffer*/) override {}
    void close(close_mode /*mode*/) override {}
    Ref<DebugLogClient> log() const override { return nullptr; }

    std::vector<ByteString> packets;
    std::vector<uint32_t> errors;
    std::vector<size_t> wakes;
};

// Nobody is woken: the test waits for the reads itself.
class Controller final : public c_strm_controller {
    class Notifier final : public c_strm_notifier {
        bool wait(uint32_t /*seconds*/) override { return false; }
        void signal() override {}
        void conn_notifier(stream_indicator /*indicator*/) override {}
        void set_connection(c_strm_sconn& /*connection*/) override {}
        bool can_wait() const override { return true; }
    };

public:
    void wake() override {}
    void log(const DebugLogClient* /*log*/, std::string_view /*text*/) override {}
    std::unique_ptr<c_strm_notifier> create_notifier(DebugLogClient* /*log*/, std::string& /*error*/) override {
        return std::make_unique<Notifier>();
    }
};

ByteString packet_of(packet_type type, uint8_t flags, size_t length) {
    ByteString bytes(length, static_cast<uint8_t>(length));
    bytes[0] = to_underlying(type);
    bytes[1] = flags;
    strm_pkt_set_length(bytes.data(), bytes.data() + length);
    return bytes;
}

// For the client and the server alike.
struct TlsProvider {
    TlsProvider() { use_standin("tls"); }
};

// A transport connection with TLS to the server, whose first packet, which opens the stream, has come. The reads wait
// on the pipe, which has nothing left.
class HeldReadsOverTls : public testing::Test {
protected:
    HeldReadsOverTls() {
        EXPECT_EQ(msg_source_load_language(messages_), msg_load_result::loaded);
        thread_registry_init();
        EXPECT_TRUE(net_startup());
        socket_read_ = winsock_table.WSARecv;
        winsock_table.WSARecv = Pipe::read;
    }
    // The waiting read ends before its connection goes, and then the server hears the end of the link and stops.
    ~HeldReadsOverTls() override {
        pipe.end();
        settles([this] { return !owner.errors.empty(); });
        transport_.reset();
        if (serving_.joinable()) serving_.join();
        peer_.reset();
        pool_.reset();
        StrmDestroyClient(std::move(client_));
        winsock_table.WSARecv = socket_read_;
        net_shutdown();
        thread_registry_fini();
    }

    void SetUp() override {
        client_ = StrmCreateClient({.controller = controller_,
                                    .ports = transport_port_factories(),
                                    .messages = &messages_,
                                    .cache_file = ".\\x.ini"});
        const std::string params = "Host=127.0.0.1;Port=" + std::to_string(listener_.port()) + ";Verify=no";
        ASSERT_TRUE(strm_ensure_link(*client_, link_protocol::tcpip, params + ";DoBroadcast=NONE", nullptr).ok);
        c_strm_pconn& port =
            **std::ranges::find(client_->link_manager().ports(), link_protocol::tcpip, &c_strm_pconn::protocol_id);
        ConnectAttempt attempt{.server_name = "peer", .link_params = params};
        ASSERT_EQ(port.connect(attempt), transport_result::ok);
        transport_ = std::move(attempt.connection);
        peer_ = std::make_unique<SocketLink>(listener_.accept().value());
        serving_ = std::thread{[this] { serve(); }};

        pool_.emplace(client_->pools().default_pool(), 4);
        pool_->change_packet_size(max_packet_size);
        transport_->set_pool(*pool_);
        transport_->set_owner(&owner);
        ASSERT_EQ(transport_->receive(), transport_result::ok);
        const std::string demands = "trusted_certificates=" + build_path("peers\\ca.pem") + ";certificate_name=qvtest";
        transport_->set_encryption({.type = encryption_type::rsa_tls, .options = demands});
        ASSERT_TRUE(transport_->start_tls(client_->tls_sessions()));
        ASSERT_TRUE(transport_->tls_handshake(10));
        // What the server sends once it has the client's last handshake bytes is taken before the test begins.
        ASSERT_TRUE(settles([this] { return server.established() && pipe.dry(); }));

        const ByteString opening = packet_of(packet_type::app_connect, 0, 5);
        const size_t before = pipe.added();
        server.write(opening);
        record_overhead_ = pipe.added() - before - opening.size();
        ASSERT_TRUE(settles([this] { return owner.packets.size() == 1 && pipe.dry(); }));
        rooms_before_ = pipe.rooms().size() - 1;
        wakes_before_ = owner.wakes.size();
    }

    // The packets as one stream, in records of at most `record_size` plaintext bytes. The pipe holds them all.
    void send_in_records(const std::vector<ByteString>& packets, size_t record_size) {
        ByteString stream;
        for (const ByteString& packet : packets) stream.insert(stream.end(), packet.begin(), packet.end());
        pipe.hold();
        for (size_t at = 0; at < stream.size(); at += record_size) {
            server.write(Bytes{stream}.subspan(at, std::min(record_size, stream.size() - at)));
        }
    }

    // Of the reads and the wakes since the stream was opened, with the read that then began to wait: each wake as the
    // number of packets that had come.
    [[nodiscard]] std::vector<size_t> rooms() {
        const std::vector<size_t> all = pipe.rooms();
        return {all.begin() + static_cast<ptrdiff_t>(rooms_before_), all.end()};
    }
    [[nodiscard]] std::vector<size_t> wakes() const {
        std::vector<size_t> since{owner.wakes.begin() + static_cast<ptrdiff_t>(wakes_before_), owner.wakes.end()};
        for (size_t& packets : since) --packets;
        return since;
    }

    const TlsProvider provider;
    Pipe pipe;
    Owner owner;
    ServerTls server{build_path("peers\\rsa.pem"), [this](Bytes bytes) { pipe.add(bytes); }};
    // The bytes that a record adds to its plaintext.
    size_t record_overhead_ = 0;

private:
    void serve() {
        const auto socket = static_cast<SOCKET>(peer_->socket());
        for (;;) {
            uint8_t raw[16384];
            const int count = recv(socket, reinterpret_cast<char*>(raw), sizeof raw, 0);
            if (count <= 0) return;
            server.receive(Bytes{raw}.first(static_cast<size_t>(count)));
        }
    }

    LocaleCache locale_;
    LanguageMessageSource messages_{locale_};
    Controller controller_;
    decltype(&WSARecv) socket_read_ = nullptr;
    std::unique_ptr<c_strm_client> client_;
    ServerSocket listener_{socket_kind::stream};
    std::unique_ptr<c_strm_conn> transport_;
    std::unique_ptr<SocketLink> peer_;
    std::thread serving_;
    std::optional<c_strm_buffer_pool> pool_;
    size_t rooms_before_ = 0;
    size_t wakes_before_ = 0;
};

// The stream of one message: data packets of the largest size, of which the last ends it, in records of one size.
// `steps` are the bytes that the pipe lets through, one after the other, each once the reads have taken the last.
struct HeldRun {
    const char* name;
    size_t packets;
    size_t record_size;
    std::vector<size_t> steps;
    // Whether a read is to end inside the record that ends the message: the last packet is then cut to fit.
    bool last_read_inside_last_record = false;

    friend void PrintTo(const HeldRun& run, std::ostream* out) { *out << run.name; }
};

constexpr size_t all = SIZE_MAX;

const HeldRun held_runs[] = {
    {"ARecordForEachPacket", 40, max_packet_size, {all}},
    {"RecordsThatHoldNoWholePacket", 40, 5000, {all}},
    {"RecordsAcrossPackets", 40, 16384, {all}},
    // The first read fills its room and ends ten bytes before the end of the message's last record.
    {"AFullReadEndsInsideTheLastRecord", 4, max_packet_size, {all}, true},
    // The server pauses inside records, once after a part of a record that brings no plaintext at all.
    {"PausesInsideRecords", 40, 5000, {100000, 10, 300000, 3, all}},
};

class HeldRuns : public HeldReadsOverTls, public testing::WithParamInterface<HeldRun> {
protected:
    [[nodiscard]] std::vector<ByteString> message() const {
        const HeldRun& run = GetParam();
        std::vector<ByteString> packets(run.packets - 1, packet_of(packet_type::data, 0, max_packet_size));
        size_t last = max_packet_size;
        if (run.last_read_inside_last_record) {
            last = usual_read + 10 - run.packets * record_overhead_ - (run.packets - 1) * max_packet_size;
        }
        packets.push_back(packet_of(packet_type::data, PacketFlags{packet_flag::end_of_message}.bits(), last));
        return packets;
    }
};

INSTANTIATE_TEST_SUITE_P(Tls, HeldRuns, testing::ValuesIn(held_runs),
                         [](const testing::TestParamInfo<HeldRun>& info) { return std::string{info.param.name}; });

// However the reads fall, a read that waits finds the reader woken for every packet that has come: none waits longer
// than for the read that brings its last byte. A run of reads that follow at once wakes the reader once.
TEST_P(HeldRuns, WakeTheReaderForAllThatHasComeBeforeAReadWaits) {
    const std::vector<ByteString> sent = message();
    send_in_records(sent, GetParam().record_size);
    for (const size_t step : GetParam().steps) {
        SCOPED_TRACE(step == all ? "the rest" : "after " + std::to_string(step) + " more bytes");
        const size_t wakes_before = wakes().size();
        pipe.let_through(step);
        ASSERT_TRUE(settles([this] { return pipe.dry(); }));
        ASSERT_FALSE(wakes().empty());
        EXPECT_EQ(wakes().back(), owner.packets.size() - 1);
        if (GetParam().steps.size() == 1) {
            EXPECT_EQ(wakes().size(), wakes_before + 1);
        }
    }
    const std::vector<ByteString> received{owner.packets.begin() + 1, owner.packets.end()};
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(rooms().back(), usual_read) << "behind the message, the usual room";
    EXPECT_TRUE(owner.errors.empty());
}

// A message that ends with a read that fills its room is whole, so the reader is woken for it before the reads of the
// next message, which follows at once.
TEST_F(HeldReadsOverTls, AMessageThatEndsWithAFullReadIsWokenForBeforeTheNextIsRead) {
    const auto data = [](size_t length = max_packet_size, bool last = false) {
        return packet_of(packet_type::data, last ? PacketFlags{packet_flag::end_of_message}.bits() : 0, length);
    };
    // A record for each packet, and the last cut so that they all take exactly the first read's room.
    const size_t last_length = usual_read - 3 * max_packet_size - 4 * record_overhead_;
    const std::vector<ByteString> first{data(), data(), data(), data(last_length, true)};
    std::vector<ByteString> second(19, data());
    second.push_back(data(max_packet_size, true));
    send_in_records(first, max_packet_size);
    send_in_records(second, 5000);
    pipe.let_through(all);
    ASSERT_TRUE(settles([this] { return pipe.dry(); }));
    EXPECT_THAT(wakes(), ElementsAreArray({first.size(), first.size() + second.size()}));
    EXPECT_EQ(rooms().at(1), usual_read) << "the next message begins with the usual room";
}

// Inside the message, each read that filled its room was followed by one with twice the room, as over plain TCP/IP.
TEST_F(HeldReadsOverTls, ReadsGrowInsideAMessageOfRecords) {
    std::vector<ByteString> sent(39, packet_of(packet_type::data, 0, max_packet_size));
    sent.push_back(packet_of(packet_type::data, PacketFlags{packet_flag::end_of_message}.bits(), max_packet_size));
    send_in_records(sent, 5000);
    pipe.let_through(all);
    ASSERT_TRUE(settles([this] { return pipe.dry(); }));
    EXPECT_THAT(rooms(), ElementsAreArray({usual_read, 2 * usual_read, largest_read, largest_read, usual_read}));
    EXPECT_THAT(wakes(), ElementsAreArray({sent.size()}));
}

}  // namespace
}  // namespace qv::test

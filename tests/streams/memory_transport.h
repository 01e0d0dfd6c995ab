// A streams client whose links are plain memory, with the test in the server's place. It needs neither Windows nor
// GoogleTest.
//
//     MemoryStreams streams;
//     auto [connection, link] = streams.open();
//     link.deliver(data_packet(items, packet_flag::end_of_message));
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "streams/streams.h"

namespace qv::test {

using Packet = std::vector<uint8_t>;

// The header size depends on the type, so it is asked for first. The copy returns the end of the
// body, from which the length is set, and scrambling comes last, when header and body are
// complete.
inline Packet make_packet(packet_type type, PacketFlags flags, Bytes body = {}) {
    Packet packet(strm_pkt_header_size(type) + body.size());
    uint8_t* body_start = strm_pkt_begin(packet.data(), type, flags);
    strm_pkt_set_length(packet.data(), std::ranges::copy(body, body_start).out);
    if (flags.has(packet_flag::scrambled)) strm_scramble_packet(packet);
    return packet;
}

inline Packet data_packet(Bytes body, PacketFlags flags = {}) {
    return make_packet(packet_type::data, flags, body);
}

inline Packet app_connect_packet(Bytes record) {
    // The parentheses matter: they ask for a count and a fill value. Each byte starts as the
    // record's length, and the copy then overwrites all but the first, so a record AA BB becomes
    // 02 AA BB. The length has to fit in one byte.
    Packet item(1 + record.size(), static_cast<uint8_t>(record.size()));
    std::ranges::copy(record, item.begin() + 1);
    return make_packet(packet_type::app_connect, {packet_flag::end_of_message, packet_flag::scrambled}, item);
}

// Unscrambled, but not inflated.
inline Packet body_of(Packet packet) {
    // The packet was taken by value, so unscrambling it in place leaves the caller's packet as it
    // was.
    if (strm_pkt_flags(packet.data()).has(packet_flag::scrambled)) strm_unscramble_packet(packet);
    const Bytes body = strm_pkt_body(packet);
    return {body.begin(), body.end()};
}

// The server's end of one connection. It outlives the connection, which must still exist for the calls that reach it.
class MemoryLink {
public:
    // Settings, to be changed while no other thread uses the connection.
    transport_result put_answer = transport_result::ok;  // `pending` keeps the buffer until complete_put
    // Called after the packet is recorded and with the link's mutex released, so the hook may call
    // take_sent or let other threads use the link. It is not called for a put that is refused.
    std::function<void(const Packet&)> on_put;           // on the putting thread
    std::function<void()> on_wait_io;
    std::function<void()> on_close;
    std::function<void()> on_check_work;
    std::function<void()> on_dropped;
    std::function<void()> on_service;  // for a transport that hands packets over only when it is serviced
    // What a request does in place of blocking: whether it was woken. Without it, a wait that would block gives up.
    std::function<bool()> on_wait;
    // When set, a wait without on_wait sleeps until signal() is called, however short the time-out
    // it was given.
    bool waits_block = false;
    bool peer_alive = true;
    bool lingers = false;  // does not report closed yet

    std::atomic<int> receives = 0;
    std::atomic<int> closes = 0;
    // Set by the transport's destructor. The link belongs to the network and not to the
    // connection, so a test can still read this afterwards.
    std::atomic<bool> destroyed = false;

    // A packet longer than a buffer is cut. False when the connection failed over it.
    bool deliver(Bytes packet) {
        // The bytes are copied into a buffer from the connection's own pool, which then moves to
        // the owner as if it had come off a wire. An empty pool or a transport without an owner
        // also gives false.
        PacketBuffer buffer = transport_->pool().get_buffer(buffer_storage::heap);
        if (!buffer) return false;
        packet = packet.first(std::min(packet.size(), buffer->room().size()));
        std::ranges::copy(packet, buffer->header());
        buffer->set_packet_length(packet.size());
        const auto owner = transport_->owner();
        return owner && owner->on_packet(std::move(buffer));
    }

    // Reports the end of the link as a transport would. The tests pass 0 for an orderly end and a
    // system error code otherwise.
    void fail(uint32_t code) {
        if (const auto owner = transport_->owner()) owner->accept_error(code);
    }

    // False when no put was pending.
    bool complete_put(bool lose_buffer = false) {
        // Taking the buffer leaves pending_ empty, so a second call returns false unless another
        // put was left pending in between.
        PacketBuffer buffer = take(pending_);
        if (!buffer) return false;
        // The owner is then told of the completion with an empty buffer, and the answer is still
        // true.
        if (lose_buffer) buffer.reset();
        if (const auto owner = transport_->owner()) owner->put_complete(std::move(buffer));
        return true;
    }

    // Each gives what has come about since it was last asked.
    std::vector<Packet> take_sent() { return take(sent_); }
    std::vector<stream_indicator> take_indicators() { return take(indicators_); }

private:
    friend class MemoryTransport;
    friend class MemoryNotifier;

    // Swaps the value for an empty one under the mutex, so that nothing added by another thread is
    // lost or handed out twice.
    template <class T>
    T take(T& what) {
        const std::lock_guard guard{mutex_};
        return std::exchange(what, T{});
    }

    c_strm_conn* transport_ = nullptr;
    // Taken around the recorded packets and indicators, the pending buffer and the signal. The
    // settings and hooks above are not covered by it. It is not recursive, so no hook is called
    // while it is held.
    std::mutex mutex_;
    std::condition_variable woken_;
    bool signalled_ = false;
    // Owned here from a put that answered `pending` until complete_put or the end of the
    // transport.
    PacketBuffer pending_;
    std::vector<Packet> sent_;
    std::vector<stream_indicator> indicators_;
};

class MemoryTransport final : public c_strm_conn {
public:
    MemoryTransport(c_strm_buffer_pool& pool, MemoryLink& link, TransportAddress address)
        : c_strm_conn{pool, std::move(address)}, link_{link} {
        link.transport_ = this;
    }

    ~MemoryTransport() override {
        // Any buffer still pending is given up while the base class exists, and only then is the
        // link marked as destroyed.
        link_.pending_.reset();
        link_.destroyed = true;
    }

    transport_result receive() override {
        // Only counted: packets come in through MemoryLink::deliver, whether or not a receive was
        // asked for.
        ++link_.receives;
        return transport_result::ok;
    }

    transport_result put(PacketBuffer& buffer) override {
        // Read once, so a hook that changes the setting affects the next put and not this one.
        const transport_result answer = link_.put_answer;
        // A refused packet is not recorded, and the buffer stays with the caller.
        if (answer != transport_result::ok && answer != transport_result::pending) return answer;
        // Copied before the buffer may be moved into pending_, after which it could no longer be
        // read here.
        const Packet packet{buffer->packet().begin(), buffer->packet().end()};
        {
            const std::lock_guard guard{link_.mutex_};
            link_.sent_.push_back(packet);
            if (answer == transport_result::pending) link_.pending_ = std::move(buffer);
        }
        if (link_.on_put) link_.on_put(packet);
        return answer;
    }

    transport_result put_blocking(const c_strm_buffer*) override { return transport_result::failed; }

    void close() override {
        ++link_.closes;
        // The closed state is set before the hook runs. With `lingers` set, is_closed() goes on
        // answering false until the test clears it.
        mark_closed();
        if (link_.on_close) link_.on_close();
    }

    void wait_io() override {
        if (link_.on_wait_io) link_.on_wait_io();
    }

    void service() override {
        if (link_.on_service) link_.on_service();
    }

    bool check_work() override {
        if (link_.on_check_work) link_.on_check_work();
        return false;
    }

    bool is_closed() const override { return c_strm_conn::is_closed() && !link_.lingers; }
    bool peer_alive() override { return link_.peer_alive; }

private:
    MemoryLink& link_;
};

class MemoryNotifier final : public c_strm_notifier {
public:
    explicit MemoryNotifier(MemoryLink& link) : link_{link} {}

    bool wait(uint32_t) override {
        // The hook replaces the wait entirely and runs without the mutex, so it can deliver
        // packets or fail the link from inside the wait.
        if (link_.on_wait) return link_.on_wait();
        std::unique_lock guard{link_.mutex_};
        link_.woken_.wait(guard, [this] { return link_.signalled_ || !link_.waits_block; });
        // Tells a signal from giving up, and uses the signal up. With waits_block false and no
        // signal the wait ends at once with false; after signal() one wait gives true and the next
        // one false.
        return std::exchange(link_.signalled_, false);
    }

    void signal() override {
        const std::lock_guard guard{link_.mutex_};
        // The flag stays set until a wait takes it, so a signal that comes before the wait is not
        // lost.
        link_.signalled_ = true;
        link_.woken_.notify_all();
    }

    void conn_notifier(stream_indicator indicator) override {
        {
            const std::lock_guard guard{link_.mutex_};
            link_.indicators_.push_back(indicator);
        }
        // signal() locks the same mutex, so the block above must have released it first. The drop
        // hook runs last and may therefore look at the indicators or abort the connection.
        signal();
        if (indicator == stream_indicator::closed && link_.on_dropped) link_.on_dropped();
    }

    void set_connection(c_strm_sconn&) override {}
    bool can_wait() const override { return true; }

private:
    MemoryLink& link_;
};

// How the port of one protocol behaves.
struct MemoryProtocol {
    // When set, the factory throws its new port away and answers with this failure.
    std::optional<port_failure> not_created;
    transport_result start_answer = transport_result::ok;
    transport_result connect_answer = transport_result::ok;
    std::string address;  // where the server is found
    std::string error;
    uint16_t header_offset = 0;
    // While this is never_due, tick() does not count.
    int64_t next_timeout = never_due;
    int ticks = 0;
};

// The controller, which has no thread: the test polls. It is also the ports' way to their settings.
class MemoryNetwork final : public c_strm_controller {
public:
    // The ports keep references to these entries, which a map leaves in place when others are
    // added. A test can therefore change a setting after the client was made.
    std::map<link_protocol, MemoryProtocol> protocols;
    // Transports, notifiers and tests hold references to the links, and a deque does not move its
    // elements when it grows at the end.
    std::deque<MemoryLink> links;

    // Such as "start TCPIP", "stop SPX" and "connect TCPIP name(link parameters) first guess".
    std::vector<std::string> events;
    std::atomic<int> wakes = 0;

    void wake() override { ++wakes; }
    void log(const DebugLogClient*, std::string_view text) override { events.emplace_back(text); }
    std::unique_ptr<c_strm_notifier> create_notifier(DebugLogClient*, std::string&) override {
        // The notifier is tied to the newest link, so the link has to be added before this is
        // called.
        return std::make_unique<MemoryNotifier>(links.back());
    }
};

class MemoryPort final : public c_strm_pconn {
public:
    // The protocol is a template argument, so the lambda needs no capture.
    template <link_protocol protocol>
    static constexpr PortFactory factory() {
        return {protocol, [](const PortContext& context, std::string_view, DebugLogClient*) {
                    auto port = std::make_unique<MemoryPort>(context, protocol);
                    const std::optional<port_failure> failure = port->settings_.not_created;
                    return failure ? NewPort{.failure = *failure} : NewPort{.port = std::move(port)};
                }};
    }

    MemoryPort(const PortContext& context, link_protocol protocol)
        : c_strm_pconn{context},
          network_{static_cast<MemoryNetwork&>(context.controller)},
          protocol_{protocol},
          settings_{network_.protocols[protocol]} {}

    transport_result start(std::string_view, DebugLogClient*) override {
        note("start");
        return settings_.start_answer;
    }

    transport_result connect(ConnectAttempt& attempt) override {
        // The event is noted before the outcome is known, so failed attempts show up too. It has
        // to take the address now, because a successful attempt replaces it below.
        std::string& event = note("connect");
        event.append(" ").append(attempt.server_name.value_or("-"));
        if (!attempt.link_params.empty()) event.append("(").append(attempt.link_params).append(")");
        if (!attempt.address.empty()) event.append(" ").append(attempt.address);

        attempt.error = settings_.error;
        if (settings_.connect_answer != transport_result::ok) return settings_.connect_answer;
        attempt.address = settings_.address;
        attempt.connection =
            std::make_unique<MemoryTransport>(context().pools.default_pool(), network_.links.emplace_back(),
                                              TransportAddress{protocol_, attempt.address});
        attempt.connection->set_name("found");
        // Must follow the emplace_back above, since create_notifier picks the last link.
        attempt.notifier = network_.create_notifier(attempt.log, attempt.error);
        return transport_result::ok;
    }

    uint16_t header_offset() const override { return settings_.header_offset; }
    int64_t next_timeout() const override { return settings_.next_timeout; }
    void tick() override {
        if (settings_.next_timeout != never_due) ++settings_.ticks;
    }

    void stop() override { note("stop"); }
    link_protocol protocol_id() const override { return protocol_; }
    // The liveness tests rely on this: over shared memory no packets fill the silence, and the
    // peer process is watched instead.
    bool supports_liveness() const override { return protocol_ != link_protocol::shared_memory; }
    bool supports_tls() const override { return protocol_ == link_protocol::tcpip; }
    std::string address_text(const TransportAddress& address) const override { return address.text; }

private:
    std::string& note(const std::string& what) {
        return network_.events.emplace_back(what + ' ' + std::string{strm_protocol_name(protocol_)});
    }

    // Declared before settings_, whose initialiser looks the protocol up through it.
    MemoryNetwork& network_;
    link_protocol protocol_;
    MemoryProtocol& settings_;
};

inline constexpr std::array memory_port_factories{MemoryPort::factory<link_protocol::shared_memory>(),
                                                  MemoryPort::factory<link_protocol::tcpip>(),
                                                  MemoryPort::factory<link_protocol::spx>()};

// Two references and no ownership: the client owns the connection and the network owns the link.
// The connection's reference is dead once the client has released it, while the link stays usable.
struct MemoryConnection {
    c_strm_sconn& connection;
    MemoryLink& link;
};

class MemoryStreams {
public:
    // `adjust` can bring hooks, messages and the like.
    explicit MemoryStreams(const std::function<void(StrmClientSetup&)>& adjust = {}) {
        StrmClientSetup setup{.controller = network, .ports = memory_port_factories, .cache_file = ".\\twsrv.ini"};
        if (adjust) adjust(setup);
        client = StrmCreateClient(setup);
    }

    // A started connection, before its AppConnect exchange. The client owns it.
    MemoryConnection open(link_protocol protocol = link_protocol::tcpip, DebugLogClient* log = nullptr) {
        c_strm_link_mgr& manager = client->link_manager();
        // A failure here aborts the program, because this header has no test framework to report
        // to.
        if (!strm_ensure_link(*client, protocol, {}, nullptr).ok) std::abort();
        c_strm_pconn& port = **std::ranges::find(manager.ports(), protocol, &c_strm_pconn::protocol_id);
        ConnectAttempt attempt{.log = log};
        if (port.connect(attempt) != transport_result::ok) std::abort();
        c_strm_sconn* connection = manager.new_sconn(port, std::move(attempt));
        if (connection == nullptr || !connection->start()) std::abort();
        // The port's connect() has just added this link, so it is the last one.
        return {*connection, network.links.back()};
    }

    // A connection whose server has answered with these terms, and that has sent and indicated nothing else.
    MemoryConnection connect(const AppConnect& terms = {}, link_protocol protocol = link_protocol::tcpip) {
        const MemoryConnection opened = open(protocol);
        // The answer is put in the queue before the request is sent. Both run on one thread, and a
        // wait for an answer not yet there would simply give up.
        opened.link.deliver(app_connect_packet(app_connect_encode(terms)));
        AppConnect reply;
        if (StrmSendAppConnect(opened.connection, {}, reply) != app_connect_result::ok) std::abort();
        opened.link.take_sent();
        opened.link.take_indicators();
        return opened;
    }

    // Declared before the client and so destroyed after it: the transports write to their links
    // while the client goes down.
    MemoryNetwork network;
    std::unique_ptr<c_strm_client> client;
};

}  // namespace qv::test

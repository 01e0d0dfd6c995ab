// What a protocol implements to move whole packets for one stream connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "parameters/encryption_spec.h"
#include "streams/buffer/buffer.h"
#include "streams/buffer/pool.h"
#include "streams/host.h"
#include "streams/protocol.h"
#include "utils/bytes.h"
#include "utils/list.h"

namespace qv {

class TlsSessions;

enum class transport_result : uint8_t {
    ok = 0,
    not_found = 3,  // the next link or server may be tried
    failed = 4,
    closed = 5,
    no_connection = 6,  // for this socket or notification
    pending = 7,        // the put completes later
    refused = 8,        // the port will not start
    unknown_protocol = 9,
};

// The error code for bytes that are no valid packet stream. Other codes are the system's, or 0 for no known cause.
inline constexpr uint32_t malformed_stream_error = 100001;

struct TransportAddress {
    link_protocol protocol = link_protocol::unknown;
    std::string text = {};
};

enum class close_mode : uint8_t {
    abort,  // the connection is unusable at once
    // The disconnect's: the transport is closed, but the connection's state is left as it is until the transport
    // reports the end of the link. What arrives until then is read, and what arrived before the end also after it.
    quiet,
    // From a transport that can use its link no more, such as shared memory with a packet that it cannot take. Nothing
    // is sent, but what arrived before is still read. It ends as `closed`, as an abort does, and not as `error`, as a
    // loss reported through accept_error does, so that the request fails with a communication error rather than a lost
    // connection, and no loss is logged.
    broken,
};

// The stream connection, as its transport sees it. Any thread may call.
class TransportOwner {
public:
    // One whole packet, with its length stored in the buffer. False when the packet made the connection fail.
    virtual bool on_packet(PacketBuffer packet) = 0;
    virtual void accept_error(uint32_t code) = 0;

    // Bracket the packets of one read, or of reads that follow one another without a wait, so that a reader that has
    // run dry is woken once for all of them, not for each. Brackets do not nest.
    virtual void begin_arrivals() {}
    virtual void end_arrivals() {}

    // A pending put has finished. The buffer may be missing when it failed.
    virtual void put_complete(PacketBuffer buffer) = 0;
    virtual void close(close_mode mode) = 0;

    // Null from the close on.
    [[nodiscard]] virtual Ref<DebugLogClient> log() const = 0;

protected:
    ~TransportOwner() = default;
};

// Made by a port's connect and owned by a stream connection, which deletes it on any thread, before its pool and its
// notifier. The destructor must see to it that no thread of the transport touches the object afterwards.
class c_strm_conn : public ListNode {
public:
    // Keeps the owner alive for a call: `if (const auto owner = this->owner()) owner->on_packet(...)`.
    class [[nodiscard]] OwnerCall {
    public:
        explicit OwnerCall(const c_strm_conn& connection);
        OwnerCall(const OwnerCall&) = delete;
        OwnerCall& operator=(const OwnerCall&) = delete;
        ~OwnerCall();

        explicit operator bool() const { return owner_ != nullptr; }
        TransportOwner* operator->() const { return owner_; }

    private:
        const c_strm_conn& connection_;
        TransportOwner* owner_;
    };

    static constexpr uint32_t default_timeout_seconds = 5;

    // `pool` serves until the stream connection brings its own.
    explicit c_strm_conn(c_strm_buffer_pool& pool, TransportAddress peer_address = {});
    virtual ~c_strm_conn();

    // From now on every packet goes to the owner's on_packet, and a broken link to its accept_error. Called once, on
    // the controller's thread; the connection may have been closed by then.
    virtual transport_result receive() = 0;

    // Sends one packet. With `pending` it has taken the buffer, and hands it to the owner's put_complete when the send
    // has finished, which may be before it returns; with any other result the caller still has it. Only one put is
    // under way at a time.
    [[nodiscard]] virtual transport_result put(PacketBuffer& packet) = 0;

    // Sends whatever is pending, and the packet if there is one, before it returns.
    virtual transport_result put_blocking(const c_strm_buffer* packet) = 0;

    virtual void close() = 0;

    // True once the object may be deleted without waiting.
    [[nodiscard]] virtual bool is_closed() const { return closed_; }

    // Delivers what has arrived, for a transport that has no thread. Called by a request that was woken.
    virtual void service() {}

    // Lets finished sends complete. Called before a put is refused for want of room.
    virtual void wait_io() {}

    [[nodiscard]] virtual bool peer_alive() { return true; }
    [[nodiscard]] virtual TransportAddress address_record() const { return {}; }
    [[nodiscard]] virtual uint16_t local_port() const { return 0; }
    [[nodiscard]] virtual uint16_t peer_port() const { return 0; }

    // True when the connection has work for the periodic poll.
    [[nodiscard]] virtual bool check_work() { return false; }

    // Writes bytes outside any packet, for TLS: how many it wrote, or nothing on failure.
    [[nodiscard]] virtual std::optional<size_t> write_raw(Bytes /*bytes*/) { return 0; }

    // TLS, in the order of use: set up for encryption(), shake hands, end the session after an error. A transport that
    // cannot encrypt refuses, so that a connection never goes on in the clear.
    [[nodiscard]] virtual bool start_tls(TlsSessions& /*sessions*/) { return false; }
    [[nodiscard]] virtual bool tls_handshake(int16_t /*timeout_seconds*/) { return false; }
    virtual void shut_down_tls() {}

    // Neither waits for calls that are under way.
    void set_owner(TransportOwner* owner) { owner_ = owner; }
    void clear_owner() { set_owner(nullptr); }
    OwnerCall owner() const { return OwnerCall{*this}; }
    [[nodiscard]] bool calling_owner() const { return owner_calls_ != 0; }

    // Set before receive().
    void set_pool(c_strm_buffer_pool& pool) { pool_ = &pool; }
    [[nodiscard]] c_strm_buffer_pool& pool() const { return *pool_; }

    void set_trace(DebugLogClient* log) { log_.set(log); }
    [[nodiscard]] Ref<DebugLogClient> trace() const { return log_.get(); }

    // Only the connecting thread may use the choice itself; any thread may ask tls_on().
    void set_encryption(const c_encryption_spec& spec);
    [[nodiscard]] const c_encryption_spec& encryption() const { return encryption_; }
    [[nodiscard]] bool tls_on() const { return tls_on_; }

    // These are settled before the port's connect returns.
    void set_name(std::string name) { name_ = std::move(name); }
    [[nodiscard]] const std::string& name() const { return name_; }
    void set_peer_address(TransportAddress address) { peer_address_ = std::move(address); }
    [[nodiscard]] const TransportAddress& peer_address() const { return peer_address_; }
    void set_timeout(uint32_t seconds) { timeout_seconds_ = seconds; }
    [[nodiscard]] uint32_t timeout() const { return timeout_seconds_; }
    void mark_default_server() { default_server_ = true; }
    [[nodiscard]] bool is_default_server() const { return default_server_; }

protected:
    void mark_closed() { closed_ = true; }

private:
    TransportAddress peer_address_;
    c_strm_buffer_pool* pool_;
    std::string name_;
    uint32_t timeout_seconds_ = default_timeout_seconds;
    bool default_server_ = false;
    SharedLog log_;
    c_encryption_spec encryption_;
    std::atomic<bool> tls_on_ = false;
    std::atomic<bool> closed_ = false;
    std::atomic<TransportOwner*> owner_ = nullptr;
    mutable std::atomic<uint32_t> owner_calls_ = 0;
};

}  // namespace qv

// The floors: the same bytes moved with the same kind of Windows calls, and no library.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "replies.h"

namespace qv::bench {

// A Windows HANDLE, closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(void* handle) : handle_{handle} {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_{std::exchange(other.handle_, nullptr)} {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle();

    [[nodiscard]] void* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

// How a floor's receiving thread reads the socket: so many bytes at a time, by a blocking recv or an overlapped
// WSARecv. Which is quickest depends on the replies and on the system, so a measure tries each.
struct ReceiveWay {
    [[nodiscard]] std::string name() const;

    uint32_t size;
    bool overlapped;
};

inline constexpr ReceiveWay receive_ways[] = {
    {64u << 10, true},
    {64u << 10, false},
    {256u << 10, true},
    {256u << 10, false},
};

// A TCP/IP client as the library's is built: an overlapped send, a thread that receives and frames the packets, and an
// event that tells the sender that the last packet of the reply is in. Without a value buffer the bytes are
// discarded; with one, the bodies of each reply's packets are copied into it from its start, as far as it reaches, as
// a client that hands a long value to its caller must at least do.
class SocketFloor {
public:
    SocketFloor(uint16_t port, ReceiveWay way, size_t value_buffer_size = 0);
    SocketFloor(const SocketFloor&) = delete;
    SocketFloor& operator=(const SocketFloor&) = delete;
    ~SocketFloor();

    [[nodiscard]] bool connected() const { return socket_ != invalid_socket; }
    [[nodiscard]] ReceiveWay way() const { return way_; }

    // Sends the request and waits for the whole reply. False when the link has ended.
    bool exchange(const ByteString& request);

    // What the last reply left in the value buffer: its bytes, as far as they were copied.
    [[nodiscard]] std::span<const uint8_t> value() const { return {value_.data(), value_filled_}; }

private:
    static constexpr uintptr_t invalid_socket = ~uintptr_t{0};

    void receive_replies();
    // The bytes of one receive; 0 when the link has ended.
    size_t receive(std::vector<uint8_t>& room, void* arrived);

    uintptr_t socket_ = invalid_socket;
    ReceiveWay way_;
    Handle sent_;
    Handle replied_;
    std::atomic<bool> ended_ = false;
    // Written by the receiving thread while a reply comes, read by the sender once it is in.
    std::vector<uint8_t> value_;
    std::atomic<size_t> value_filled_ = 0;
    std::thread receiver_;
};

// One side of an exchange of two events with another process.
class EventFloor {
public:
    // The names of the events of a partner process.
    static std::string request_name(const std::string& partner);
    static std::string reply_name(const std::string& partner);

    explicit EventFloor(const std::string& partner);

    // Wakes the partner and waits for its answer. False when it does not come.
    bool exchange();

private:
    Handle request_;
    Handle reply_;
};

}  // namespace qv::bench

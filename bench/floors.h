// The floors: the same bytes moved with the same kind of Windows calls, and no library.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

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

// A TCP/IP client as the library's is built: an overlapped send, a thread that receives and frames the packets, and an
// event that tells the sender that the last packet of the reply is in. The bytes are discarded.
class SocketFloor {
public:
    explicit SocketFloor(uint16_t port);
    SocketFloor(const SocketFloor&) = delete;
    SocketFloor& operator=(const SocketFloor&) = delete;
    ~SocketFloor();

    [[nodiscard]] bool connected() const { return socket_ != invalid_socket; }

    // Sends the request and waits for the whole reply. False when the link has ended.
    bool exchange(const ByteString& request);

private:
    static constexpr uintptr_t invalid_socket = ~uintptr_t{0};

    void receive_replies();

    uintptr_t socket_ = invalid_socket;
    Handle sent_;
    Handle replied_;
    std::atomic<bool> ended_ = false;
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

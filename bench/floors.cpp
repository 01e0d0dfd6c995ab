/*
 * Moves requests and replies with bare Winsock and event calls. A SocketFloor sends on the
 * caller's thread, while its own thread receives, follows the packet headers with PacketFramer and
 * copies the bodies into the value buffer through BodySink. The threads meet at the event
 * replied_: the receiver stores the byte count and then sets the event, and the sender looks after
 * its wait. EventFloor makes a round trip with two named events and no data.
 */
#include "floors.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

namespace qv::bench {
namespace {

constexpr size_t header_size = 4;
constexpr uint8_t last_packet = 0x01;
constexpr uint32_t kilobyte = 1024;
constexpr DWORD patience_ms = 60'000;

// Winsock must be started before the socket is made, and WSA_FLAG_OVERLAPPED is needed because
// exchange and the WSARecv way pass an overlapped record. Each failure yields INVALID_SOCKET,
// which connected() tests for.
SOCKET connect_to(uint16_t port) {
    WSADATA unused;
    if (WSAStartup(MAKEWORD(2, 2), &unused) != 0) return INVALID_SOCKET;
    const SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (socket == INVALID_SOCKET) return socket;
    const BOOL on = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closesocket(socket);
        return INVALID_SOCKET;
    }
    return socket;
}

// Where the bodies of a reply's packets go: nowhere, or into a buffer from its start, as far as it reaches.
struct BodySink {
    void take(const uint8_t* bytes, size_t count) {
        const size_t taken = std::min(count, size - filled);
        // An empty vector may give a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (taken != 0) std::memcpy(data + filled, bytes, taken);
        filled += taken;
    }

    uint8_t* data = nullptr;
    size_t size = 0;
    size_t filled = 0;
};

// Follows the packet headers through the received bytes; true when a packet with the last flag ended in them.
class PacketFramer {
public:
    // Keeps its place between calls, since a receive can end anywhere, even inside a header.
    bool consume(const uint8_t* bytes, size_t size, BodySink& sink) {
        bool reply_ended = false;
        while (size > 0) {
            if (remaining_ == 0) {
                const size_t taken = std::min(size, header_size - header_filled_);
                std::copy_n(bytes, taken, header_ + header_filled_);
                header_filled_ += taken;
                bytes += taken;
                size -= taken;
                if (header_filled_ < header_size) break;
                header_filled_ = 0;
                // The length in bytes 2 and 3 is big-endian and counts the header: 0x10 0x00 is
                // 4096, so a body of 4092. A length below 4 is raised to 4, since the subtraction
                // would otherwise wrap round to a huge body.
                remaining_ = std::max<size_t>(size_t{header_[2]} << 8 | header_[3], header_size) - header_size;
                last_ = (header_[1] & last_packet) != 0;
            }
            const size_t taken = std::min(size, remaining_);
            sink.take(bytes, taken);
            remaining_ -= taken;
            bytes += taken;
            size -= taken;
            // Also reached when the body is empty, so a last packet that is a header alone ends
            // the reply.
            if (remaining_ == 0 && last_) reply_ended = true;
        }
        return reply_ended;
    }

private:
    uint8_t header_[header_size]{};
    size_t header_filled_ = 0;
    size_t remaining_ = 0;
    bool last_ = false;
};

}  // namespace

Handle::~Handle() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

std::string ReceiveWay::name() const {
    return std::to_string(size / kilobyte) + " kB " + (overlapped ? "WSARecv" : "recv");
}

// The thread starts in the body, once the events and the buffer that it uses exist. sent_ is
// manual-reset, for WSAGetOverlappedResult to wait on; replied_ is auto-reset, so a wait uses up
// the signal.
SocketFloor::SocketFloor(uint16_t port, ReceiveWay way, size_t value_buffer_size)
    : socket_{connect_to(port)},
      way_{way},
      sent_{CreateEventW(nullptr, TRUE, FALSE, nullptr)},
      replied_{CreateEventW(nullptr, FALSE, FALSE, nullptr)},
      value_(value_buffer_size) {
    if (connected()) receiver_ = std::thread{[this] { receive_replies(); }};
}

SocketFloor::~SocketFloor() {
    if (!connected()) return;
    // Ending the link makes the receive return 0, which ends the thread's loop; a join before this
    // could wait forever.
    shutdown(socket_, SD_BOTH);
    closesocket(socket_);
    receiver_.join();
}

bool SocketFloor::exchange(const ByteString& request) {
    WSAOVERLAPPED record{};
    record.hEvent = sent_.get();
    WSABUF buffer{static_cast<ULONG>(request.size()), reinterpret_cast<char*>(const_cast<uint8_t*>(request.data()))};
    DWORD sent = 0;
    if (WSASend(socket_, &buffer, 1, &sent, 0, &record, nullptr) != 0 && WSAGetLastError() != WSA_IO_PENDING)
        return false;
    DWORD flags = 0;
    // Waits for the send to finish, as the record and the request's bytes must outlive it.
    if (!WSAGetOverlappedResult(socket_, &record, &sent, TRUE, &flags) || sent != request.size()) return false;
    // The receiver sets the event on a lost link too, so waking is not enough and ended_ is
    // checked.
    return WaitForSingleObject(replied_.get(), patience_ms) == WAIT_OBJECT_0 && !ended_;
}

size_t SocketFloor::receive(std::vector<uint8_t>& room, void* arrived) {
    if (!way_.overlapped) {
        const int received = recv(socket_, reinterpret_cast<char*>(room.data()), static_cast<int>(room.size()), 0);
        return received > 0 ? static_cast<size_t>(received) : 0;
    }
    WSAOVERLAPPED record{};
    record.hEvent = arrived;
    WSABUF buffer{static_cast<ULONG>(room.size()), reinterpret_cast<char*>(room.data())};
    DWORD received = 0;
    DWORD flags = 0;
    if (WSARecv(socket_, &buffer, 1, &received, &flags, &record, nullptr) != 0 && WSAGetLastError() != WSA_IO_PENDING)
        return 0;
    if (!WSAGetOverlappedResult(socket_, &record, &received, TRUE, &flags)) return 0;
    return received;
}

void SocketFloor::receive_replies() {
    std::vector<uint8_t> room(way_.size);
    const Handle arrived{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    PacketFramer framer;
    BodySink sink{.data = value_.data(), .size = value_.size()};
    while (const size_t received = receive(room, arrived.get())) {
        if (!framer.consume(room.data(), received, sink)) continue;
        // Stored before the event is set, so that the woken sender sees this reply's count. The
        // reset to 0 makes the next reply start at the front of the buffer.
        value_filled_ = std::exchange(sink.filled, 0);
        SetEvent(replied_.get());
    }
    ended_ = true;
    SetEvent(replied_.get());
}

std::string EventFloor::request_name(const std::string& partner) {
    return "Local\\" + partner + "-request";
}

std::string EventFloor::reply_name(const std::string& partner) {
    return "Local\\" + partner + "-reply";
}

// CreateEventA opens an event that already has the name, so either process may come first. Both
// are auto-reset, so a signal lets one wait through.
EventFloor::EventFloor(const std::string& partner)
    : request_{CreateEventA(nullptr, FALSE, FALSE, request_name(partner).c_str())},
      reply_{CreateEventA(nullptr, FALSE, FALSE, reply_name(partner).c_str())} {}

bool EventFloor::exchange() {
    return SetEvent(request_.get()) && WaitForSingleObject(reply_.get(), patience_ms) == WAIT_OBJECT_0;
}

}  // namespace qv::bench

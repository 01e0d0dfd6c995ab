// TCP/IP for a server.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "support/wire/packet.h"

namespace qv::test {

// A Windows SOCKET.
using socket_handle = uintptr_t;

class SocketLink : public Link {
public:
    // With a time limit, a receive gives up after that many seconds of silence.
    explicit SocketLink(socket_handle socket, int seconds = 0);
    ~SocketLink() override;

    // Takes any bytes, not only whole packets.
    bool send(const ByteString& packet) override;
    std::optional<ByteString> receive() override;
    void close() override;

    // Ends the link at once with a reset, by which this end drops what it has not yet sent. On the thread that
    // receives; the link is of no more use.
    void reset();

    [[nodiscard]] socket_handle socket() const { return socket_; }

protected:
    // Fills the buffer; false when the link ends first.
    virtual bool read(uint8_t* buffer, size_t size);

    // One call of recv: 0 when the link has ended.
    size_t read_some(uint8_t* buffer, size_t size) const;

private:
    std::atomic<socket_handle> socket_;
};

enum class socket_kind { stream, datagram };

// Bound to the port (0: any free one) of every IPv4 and IPv6 address.
class ServerSocket {
public:
    explicit ServerSocket(socket_kind kind, uint16_t port = 0);
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;
    ~ServerSocket() { close(); }

    // 0 when the port could not be had.
    [[nodiscard]] uint16_t port() const { return port_; }
    [[nodiscard]] socket_handle socket() const { return socket_; }

    // Waits for a client; nothing once the socket is closed.
    [[nodiscard]] std::optional<socket_handle> accept() const;

    // From any thread.
    void close();

private:
    std::atomic<socket_handle> socket_;
    uint16_t port_ = 0;
};

}  // namespace qv::test

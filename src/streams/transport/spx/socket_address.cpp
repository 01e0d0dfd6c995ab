/*
 * Converts IPX addresses to and from the layout of the socket library, with the fields written and
 * read in the same order.
 */
#include "streams/transport/spx/socket_address.h"

#include <algorithm>

#include "utils/flags.h"

namespace qv {
namespace {

constexpr uint16_t ipx_family = 6;

}  // namespace

SocketAddress ipx_to_sockaddr(const IpxAddress& address, ipx_socket_number socket) {
    SocketAddress result;
    ByteWriter out{result.storage};
    // The socket number alone is big-endian, so 0x8874 goes out as 88 74; 2 + 4 + 6 + 2 bytes make
    // the length 14.
    out.le_u16(ipx_family).bytes(address.network).bytes(address.node).be_u16(to_underlying(socket));
    result.length = static_cast<int32_t>(out.size());
    return result;
}

SocketAddress ipx_any_sockaddr() {
    return ipx_to_sockaddr({}, ipx_socket_number::any);
}

IpxAddress ipx_from_sockaddr(Bytes socket_address) {
    ByteReader in{socket_address};
    in.skip(sizeof ipx_family);
    IpxAddress address;
    std::ranges::copy(in.bytes(address.network.size()), address.network.begin());
    std::ranges::copy(in.bytes(address.node.size()), address.node.begin());
    return address;
}

}  // namespace qv

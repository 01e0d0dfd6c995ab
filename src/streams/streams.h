// The face of the streams layer: the client, the starting of links, and these functions on one connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "streams/app_connect.h"
#include "streams/client.h"
#include "streams/host.h"
#include "streams/link_start.h"
#include "streams/sconn.h"

namespace qv {

// The first exchange on a started connection. It adopts the reply's packet size and compression; the other terms are
// the caller's to judge. A negative liveness time-out in the reply becomes the default.
[[nodiscard]] app_connect_result StrmSendAppConnect(c_strm_sconn& connection, const AppConnect& request,
                                                    AppConnect& reply);

// Whether a received record is well formed; when not, the reason goes to the connection's log.
[[nodiscard]] bool StrmVerifyAppConnectPkt(const c_strm_sconn& connection, Bytes record);

// Both release the connection. The first lets the server end the link; the second does not wait.
void StrmDisconnect(c_strm_sconn& connection);
void StrmAbort(c_strm_sconn& connection);

// Discards items until the connection is closed. False when that did not happen within the transport's time-out.
bool StrmDrain(c_strm_sconn& connection);

void StrmSetLivenessTimeout(c_strm_sconn& connection, int16_t seconds);
void StrmStartLiveness(c_strm_sconn& connection);
[[nodiscard]] bool StrmCheckPeerAlive(c_strm_sconn& connection);

// After a failure of either the connection is not encrypted, and must be closed.
[[nodiscard]] bool StrmSetEncryption(c_strm_sconn& connection, const c_encryption_spec& spec);
[[nodiscard]] bool StrmStartTls(c_strm_sconn& connection);

[[nodiscard]] stream_indicator StrmGetInd(const c_strm_sconn& connection);
[[nodiscard]] TransportAddress StrmGetConnAddress(const c_strm_sconn& connection);
[[nodiscard]] std::string StrmGetPeerAddressText(const c_strm_sconn& connection);
[[nodiscard]] bool StrmIsDefaultServer(const c_strm_sconn& connection);

// Any thread may use these four.
[[nodiscard]] std::optional<std::string> StrmGetConnLabel(const c_strm_sconn& connection);
void StrmSetConnLabel(c_strm_sconn& connection, std::string_view label);
[[nodiscard]] void* StrmGetMessageContext(const c_strm_sconn& connection);
void StrmSetMessageContext(c_strm_sconn& connection, void* context);

// What StrmSetMessageCallback gave the connection's client.
[[nodiscard]] ServerMessageCallback StrmGetMessageCallback(const c_strm_sconn& connection);

// Lets a transport without a thread deliver what has arrived.
void StrmServiceConn(c_strm_sconn& connection);

// Without a directory nothing is opened.
void StrmOpenPacketDump(c_strm_sconn& connection, std::optional<std::string_view> directory);
void StrmClosePacketDump(c_strm_sconn& connection);

// A numbered message into the packet trace, when one is open.
template <class... Args>
void StrmDumpMessage(c_strm_sconn& connection, msg number, const Args&... arguments) {
    if (connection.trace().is_open()) connection.trace().write_text(strm_msg_text(number, arguments...));
}

}  // namespace qv

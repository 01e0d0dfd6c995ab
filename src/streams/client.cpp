/*
 * Builds and tears down the streams client and forwards the host's calls to its link manager. The
 * client claims the process-wide message source before its pools and link manager are made, and
 * gives it up after they are gone.
 */
#include "streams/client.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "utils/memory.h"

namespace qv {

c_strm_client::MessageSourceClaim::MessageSourceClaim(const MessageSource* source)
    : claimed_{strm_message_source() == nullptr} {
    if (claimed_) strm_set_message_source(source);
}

// Only the client that set the source clears it, so a second client can come and go without
// disturbing the first.
c_strm_client::MessageSourceClaim::~MessageSourceClaim() {
    if (claimed_) strm_set_message_source(nullptr);
}

c_strm_client::c_strm_client(const StrmClientSetup& setup)
    : message_source_{setup.messages}, pools_{setup.packet_size}, link_manager_{*this, pools_, setup} {}

std::unique_ptr<c_strm_client> StrmCreateClient(const StrmClientSetup& setup) {
    return strm_set_host_callbacks(setup.host) ? try_new<c_strm_client>(setup) : nullptr;
}

void StrmDestroyClient(std::unique_ptr<c_strm_client> client, std::unique_ptr<c_strm_controller> controller) {
    // Reset explicitly to fix the order: the client was set up with a reference to its controller,
    // which must outlive it.
    client.reset();
    controller.reset();
}

void StrmSetLinkOptions(c_strm_client& client, a_strm_link_options options) {
    client.link_manager().set_link_options(std::move(options));
}

void StrmSetMessageCallback(c_strm_client& client, ServerMessageCallback::handler_type handler, void* context) {
    client.link_manager().set_message_callback({.handler = handler, .context = context});
}

void StrmPoll(c_strm_client& client) {
    client.link_manager().poll();
}

std::optional<uint32_t> StrmGetPollTimeout(c_strm_client& client) {
    const int64_t due = client.link_manager().next_timeout();
    // Tested before the subtraction, since never_due is a marker and not a time.
    if (due == never_due) return std::nullopt;
    // An overdue time gives 0: due 1000 at time 1250 is -250 before the clamp. A distant one is
    // cut to the largest int32_t, so the cast cannot lose bits.
    return static_cast<uint32_t>(std::clamp<int64_t>(due - strm_now(), 0, std::numeric_limits<int32_t>::max()));
}

bool StrmCheckWork(c_strm_client& client) {
    return client.link_manager().check_work();
}

void StrmFindServers(c_strm_client& client, c_srv_list& servers, DebugLogClient* log, uint32_t flags) {
    client.link_manager().find_servers(servers, log, flags);
}

bool StrmHasLink(c_strm_client& client, link_protocol protocol) {
    return client.link_manager().has_link(protocol);
}

}  // namespace qv

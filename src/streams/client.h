// The streams client, of which a process has one while it needs any server, and the functions that drive it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "streams/buffer/pool.h"
#include "streams/client_setup.h"
#include "streams/link_manager.h"
#include "streams/tls/sessions.h"

namespace qv {

class c_strm_client {
public:
    // The first client's message source becomes strm_message_source, for as long as that client lives.
    explicit c_strm_client(const StrmClientSetup& setup);

    [[nodiscard]] c_strm_buffer_pools& pools() { return pools_; }
    [[nodiscard]] c_strm_link_mgr& link_manager() { return link_manager_; }
    [[nodiscard]] TlsSessions& tls_sessions() { return tls_sessions_; }

private:
    class MessageSourceClaim {
    public:
        explicit MessageSourceClaim(const MessageSource* source);
        MessageSourceClaim(const MessageSourceClaim&) = delete;
        MessageSourceClaim& operator=(const MessageSourceClaim&) = delete;
        ~MessageSourceClaim();

    private:
        const bool claimed_;
    };

    // The link manager's connections and ports use everything before it.
    MessageSourceClaim message_source_;
    c_strm_buffer_pools pools_;
    TlsSessions tls_sessions_{*this};
    c_strm_link_mgr link_manager_;
};

// Installs the host callbacks too. Null when one of them is missing or memory is exhausted.
[[nodiscard]] std::unique_ptr<c_strm_client> StrmCreateClient(const StrmClientSetup& setup);

// Deletes the client and then, when it is given, the controller. The controller's thread must have ended.
void StrmDestroyClient(std::unique_ptr<c_strm_client> client, std::unique_ptr<c_strm_controller> controller = nullptr);

void StrmSetLinkOptions(c_strm_client& client, a_strm_link_options options);
void StrmSetMessageCallback(c_strm_client& client, ServerMessageCallback::handler_type handler, void* context);

// The periodic work, on the controller's thread.
void StrmPoll(c_strm_client& client);

// The milliseconds until the next periodic work, 0 when it is due; nothing when none is scheduled.
[[nodiscard]] std::optional<uint32_t> StrmGetPollTimeout(c_strm_client& client);

// For the handler of exhausted memory: true when something may have been released.
bool StrmCheckWork(c_strm_client& client);

// Every started port adds the servers that it can find.
void StrmFindServers(c_strm_client& client, c_srv_list& servers, DebugLogClient* log, uint32_t flags);

[[nodiscard]] bool StrmHasLink(c_strm_client& client, link_protocol protocol);

}  // namespace qv

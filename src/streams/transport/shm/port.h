// The shared-memory port, which reaches the servers of this machine.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "streams/port.h"
#include "streams/transport/shm/connection.h"
#include "streams/transport/shm/handshake.h"
#include "streams/transport/shm/registration.h"
#include "utils/list.h"
#include "utils/os/lock.h"

namespace qv {

// It has no thread and no link parameters.
class shm_pconn final : public c_strm_pconn {
public:
    explicit shm_pconn(const PortContext& context);

    [[nodiscard]] transport_result start(std::string_view link_params, DebugLogClient* log) override;
    void stop() override {}

    [[nodiscard]] link_protocol protocol_id() const override { return link_protocol::shared_memory; }

    // The server's process is watched instead.
    [[nodiscard]] bool supports_liveness() const override { return false; }

    // Without a server name it goes to the default server.
    [[nodiscard]] transport_result connect(ConnectAttempt& attempt) override;

private:
    [[nodiscard]] transport_result connect_to(std::string_view server_name, ConnectAttempt& attempt);
    [[nodiscard]] bool add_registration();
    [[nodiscard]] std::optional<RegistrationSlot> take_slot();
    [[nodiscard]] std::unique_ptr<c_strm_shm_conn> newConn(ShmClientEnd client, const ShmConnectRecord& reply) const;

    // Held during the start and during each whole connect.
    CriticalSection lock_;
    OwningNodeList<c_strm_shm_registration> registrations_;
    c_strm_proc_key self_;

    // Kept open so that the machine's counter of instance numbers goes on counting.
    UniqueHandle shared_state_;
};

[[nodiscard]] NewPort shm_pconn_create(const PortContext& context, std::string_view link_params, DebugLogClient* log);

}  // namespace qv

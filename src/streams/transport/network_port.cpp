#include "streams/transport/network_port.h"

#include "utils/message_ids.h"

namespace qv {

transport_result network_port_refuse_params(const c_strm_pconn& port, ConnectAttempt& attempt) {
    attempt.error = strm_msg_text(msg::link_params_invalid, strm_protocol_name(port.protocol_id()));
    strm_logger_text(port.logger(), attempt.log, attempt.error);
    return transport_result::failed;
}

transport_result network_port_hand_over(const c_strm_pconn& port, std::unique_ptr<c_strm_conn> connection,
                                        ConnectAttempt& attempt) {
    attempt.notifier = port.context().controller.create_notifier(attempt.log, attempt.error);
    if (!attempt.notifier) return transport_result::failed;
    attempt.connection = std::move(connection);
    return transport_result::ok;
}

}  // namespace qv

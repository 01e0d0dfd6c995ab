// The settings of a connection on the server: options, time zone and charsets.
#pragma once

#include <string_view>

#include "request/bind_list.h"
#include "request/client_connection.h"

namespace qv {

// Any of the texts may be null. What the second name and the mode mean is the server's business.
struct a_set_option_request {
    const char* name = nullptr;
    const char* second_name = nullptr;
    const char* value = nullptr;
    bool mode = false;
};

struct a_get_option_request {
    const char* name = nullptr;
    const char* second_name = nullptr;
    const a_bind_item& value;
};

[[nodiscard]] worker_result i_cs_SetOption(c_client_connection& connection, a_request_status& status,
                                           const a_set_option_request& request);

[[nodiscard]] worker_result i_cs_GetOption(c_client_connection& connection, a_request_status& status,
                                           const a_get_option_request& request);

// The client's offset from UTC travels with the next request and is not answered.
[[nodiscard]] worker_result i_cs_TimeChange(c_client_connection& connection);

// No prefetched row survives a change of charset. The NCHAR change also sets the connection's character width.
[[nodiscard]] worker_result i_cs_ChangeCharCharset(c_client_connection& connection, a_request_status& status,
                                                   std::string_view name);
[[nodiscard]] worker_result i_cs_ChangeNcharCharset(c_client_connection& connection, a_request_status& status,
                                                    std::string_view name);

}  // namespace qv

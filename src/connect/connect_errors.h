// Recording errors and warnings whose messages have arguments.
#pragma once

#include <initializer_list>
#include <string_view>

#include "request/client_state.h"
#include "request/request_status.h"
#include "utils/message_source.h"

namespace qv {

// The arguments are appended even when an earlier code keeps its place.
inline void record_with_arguments(a_request_status& status, sqlcode code,
                                  std::initializer_list<std::string_view> arguments) {
    request_status_set_error(status, code);
    for (const std::string_view argument : arguments) request_status_add_param(status, argument);
}

// Records `code` with the text of a numbered message as its one argument.
template <class... Args>
void record_with_reason(a_request_status& status, sqlcode code, msg reason, const Args&... arguments) {
    record_with_arguments(status, code, {msg_text(status.client->messages, reason, arguments...)});
}

}  // namespace qv

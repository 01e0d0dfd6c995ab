// Opening a stream connection for the presentation layer.
#pragma once

#include <string>

#include "parameters/conn_parms.h"
#include "request/long_value.h"
#include "streams/client.h"

namespace qv {

// A streams client needs these to give its connections their long-value state.
inline constexpr PresentationHooks presentation_hooks{
    .attach = SQLPresAllocLongState, .detach = SQLPresFreeLongState, .set_long_mode = SQLPresSetLongMode};

// Connects to the server that the parameters name, starts the stream and opens its packet trace. Unless the result is
// `connected`, `stream` is null and `error` may hold a text.
[[nodiscard]] link_connect_result SQLPresOpen(const a_conn_parm_set& parms, c_strm_client& client,
                                              c_strm_sconn*& stream, std::string& error, DebugLogClient* log);

}  // namespace qv

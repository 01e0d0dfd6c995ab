// The CommLinks parameter: the links through which a server may be reached, each with its link parameters.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "streams/protocol.h"
#include "utils/try_vector.h"

namespace qv {

struct CommLink {
    link_protocol protocol = link_protocol::unknown;
    std::string_view params = {};
};

enum class spx_links : bool { refused, allowed };

// Whether every entry names a protocol, "ALL" or "NONE".
[[nodiscard]] bool strm_links_valid(std::span<const CommLink> links, spx_links spx);

// Appends the entries, which refer to `text`. False, with the reason in `error`, unless they are all valid.
[[nodiscard]] bool strm_parse_comm_links(std::string_view text, TryVector<CommLink>& links, std::string& error);

}  // namespace qv

/*
 * Turns a text list of links into CommLink entries and checks their protocols. Links are appended
 * as they are read, so after a failure the caller's vector may hold those parsed so far.
 */
#include "streams/comm_links.h"

#include <algorithm>

#include "parameters/option_list.h"
#include "streams/host.h"
#include "utils/message_ids.h"

namespace qv {

bool strm_links_valid(std::span<const CommLink> links, spx_links spx) {
    // An empty list passes.
    return std::ranges::none_of(links, [spx](const CommLink& link) {
        return link.protocol == link_protocol::unknown ||
               (link.protocol == link_protocol::spx && spx == spx_links::refused);
    });
}

bool strm_parse_comm_links(std::string_view text, TryVector<CommLink>& links, std::string& error) {
    const auto refuse = [&error](msg reason, const auto&... arguments) {
        error = strm_msg_text(reason, arguments...);
        return false;
    };

    std::string_view rest = text;
    while (const std::optional<option_item_view> item = option_list_next(rest)) {
        const CommLink link{.protocol = strm_protocol_id(item->name), .params = item->options.value_or("")};
        if (!links.append({&link, 1})) return refuse(msg::parse_out_of_memory, "");
    }
    // Text left over means that the reader stopped before the end. This is reported ahead of an
    // unknown name, because names are checked only once the whole list has been read.
    if (!rest.empty()) return refuse(msg::parse_unbalanced_bracket, text);
    return strm_links_valid(links, spx_links::allowed) || refuse(msg::link_name_unknown);
}

}  // namespace qv

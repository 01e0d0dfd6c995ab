#include "parameters/parse_error.h"

#include "utils/message_ids.h"
#include "utils/message_source.h"

namespace qv {
namespace {

msg message_for(parse_result result) {
    switch (result) {
        case parse_result::out_of_memory: return msg::parse_out_of_memory;
        case parse_result::missing_equals: return msg::parse_missing_equals;
        case parse_result::missing_quote: return msg::parse_missing_quote;
        case parse_result::unknown_keyword: return msg::parse_unknown_keyword;
        case parse_result::unbalanced_bracket: return msg::parse_unbalanced_bracket;
        case parse_result::data_source_unreadable: return msg::data_source_unreadable;
        case parse_result::data_source_not_found: return msg::data_source_not_found;
        default: return msg::parse_bad_value;
    }
}

}  // namespace

std::string conn_parms_report_error(parse_result result, const a_keyword_set& set, const MessageSource& messages) {
    if (result == parse_result::ok) return {};
    return msg_text(messages, message_for(result), set.error_text());
}

}  // namespace qv

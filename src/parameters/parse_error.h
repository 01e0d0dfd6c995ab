#pragma once

#include <string>

#include "parameters/keyword_list.h"
#include "parameters/keyword_set.h"

namespace qv {

class MessageSource;

// What is wrong with a connection string, in the user's language and naming the set's error text. Empty for `ok`.
[[nodiscard]] std::string conn_parms_report_error(parse_result result, const a_keyword_set& set,
                                                  const MessageSource& messages);

}  // namespace qv

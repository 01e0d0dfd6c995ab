// Reading connection parameters from the caller's string, the SQLCONNECT variable and data sources. These give texts
// only; conn_parms_parse goes on to check the booleans and numbers.
#pragma once

#include <string_view>

#include "parameters/keyword_list.h"
#include "parameters/keyword_set.h"

namespace qv {

// The text alone: keywords, or "user,password,file,connection" when it holds neither "=" nor "#".
[[nodiscard]] parse_result conn_parms_parse_basic(std::string_view text, a_keyword_set& set);

// The text, then SQLCONNECT, then the data source that either names; an earlier source wins.
[[nodiscard]] parse_result conn_parms_parse_full(std::string_view text, a_keyword_set& set);

// The name of a database file up to its first dot, without what precedes the last "\", "/", ":" or "@".
[[nodiscard]] std::string_view database_file_base_name(std::string_view path);

}  // namespace qv

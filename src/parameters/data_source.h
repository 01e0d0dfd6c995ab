// Connection parameters stored under a name.
#pragma once

#include <cstdint>
#include <string_view>

#include "parameters/keyword_list.h"
#include "parameters/keyword_set.h"

namespace qv {

enum class data_source_kind : uint8_t { odbc, file };

// Replaces `set` with the values of a data source, as they are stored. A data source cannot name another one.
[[nodiscard]] parse_result dsn_read_parms(std::string_view name, data_source_kind kind, a_keyword_set& set);

}  // namespace qv

#include "parameters/conn_keywords.h"

#include <algorithm>
#include <array>
#include <limits>

#include "parameters/secrets.h"
#include "utils/flags.h"

namespace qv {
namespace {

constexpr size_t max_server_name = 250;
constexpr uint32_t max_16_bit = std::numeric_limits<int16_t>::max();
constexpr uint32_t max_32_bit = std::numeric_limits<int32_t>::max();
constexpr uint32_t kilobyte = 1024;

// For a time-out: leave it to the server.
constexpr int32_t server_default = -1;

constexpr conn_keyword_info text(a_keyword_row row) {
    return {.row = row};
}

constexpr conn_keyword_info boolean(a_keyword_row row, bool initial = false) {
    row.normaliser = bool_value_normalise;
    return {.row = row, .kind = value_kind::boolean, .initial = initial ? 1 : 0};
}

constexpr conn_keyword_info number(a_keyword_row row, int32_t initial, number_rules rules) {
    row.normaliser = num_value_normalise;
    return {.row = row, .kind = value_kind::number, .initial = initial, .rules = rules};
}

constexpr conn_keyword_info unsaved(conn_keyword_info info) {
    info.saved = false;
    return info;
}

// In the order of conn_keyword.
constexpr std::array keywords{
    text({"UserID", "UID"}),
    text({.long_name = "Password", .short_name = "PWD", .mask = mask_whole_value}),
    text({"DatabaseName", "DBN"}),
    text({"DatabaseFile", "DBF"}),
    text({.long_name = "DatabaseSwitches", .short_name = "DBS", .mask = mask_server_switches}),
    text({.long_name = "ServerName", .short_name = "ENG", .alias = "EngineName", .max_length = max_server_name}),
    boolean({"Unconditional", "UNC"}),
    text({.long_name = "StartLine",
          .short_name = "START",
          .syntax = value_syntax::start_line,
          .mask = mask_server_switches}),
    text({"ConnectionName", "CON"}),
    boolean({"AutoStop", "ASTOP"}, true),
    text({"DataSourceName", "DSN", "Data Source"}),
    boolean({"Integrated", "INT"}),
    text({"FileDataSourceName", "FILEDSN"}),
    text({.long_name = "EncryptedPassword", .short_name = "ENP", .mask = mask_whole_value}),
    number({"CommBufferSize", "CBSIZE"}, 0, {.minimum = 300, .maximum = 16000, .suffixes = true}),
    unsaved(boolean({"Debug", "DBG"})),
    text({.long_name = "Encryption",
          .short_name = "ENC",
          .syntax = value_syntax::nested,
          .mask = mask_certificate_passwords}),
    number({"LivenessTimeout", "LTO"}, server_default, {.minimum = 30, .maximum = max_16_bit, .zero_allowed = true}),
    text({"LogFile", "LOG"}),
    boolean({"DisableMultiRowFetch", "DMRF"}),
    text({.long_name = "CommLinks", .short_name = "LINKS", .syntax = value_syntax::nested}),
    boolean({"AutoStart", "ASTART"}, true),
    text({"Charset", "CS"}),
    boolean({"ForceStart", "FORCE"}),
    unsaved(text({"PktDump", "DUMP"})),
    text({"AppInfo", "APP"}),
    number({"PrefetchRows", "PROWS"}, 10, {.maximum = max_16_bit}),
    number({"PrefetchBuffer", "PBUF"}, 64 * kilobyte, {.maximum = 8 * kilobyte * kilobyte, .suffixes = true}),
    text({.long_name = "DatabaseKey", .short_name = "DBKEY", .mask = mask_whole_value}),
    boolean({"Compress", "COMP"}),
    number({"CompressionThreshold", "COMPTH"}, 120, {.maximum = max_16_bit, .suffixes = true}),
    number({"IdleTimeout", "IDLE"}, server_default, {.maximum = max_16_bit}),
    text({"Language", "LANG"}),
    boolean({"LazyClose", "LCLOSE"}),
    boolean({"DedicatedTask", "DTASK"}),
    unsaved(boolean({"IgnoreSQLCONNECT", "IgnoreSQLCONNECT"})),
    unsaved(boolean({"IgnoreCache", "IgnoreCache"})),
    number({"RetryConnectionTimeout", "RetryConnTO"}, 0, {.maximum = max_32_bit}),
    text({"Kerberos", "KRB"}),
    unsaved(text({"TraceLevel", "TRACE"})),
    unsaved(text({"TraceLog", "TLOG"})),
};
static_assert(keywords.size() == conn_keyword_count);

constexpr auto rows = [] {
    std::array<a_keyword_row, conn_keyword_count> table;
    std::ranges::transform(keywords, table.begin(), &conn_keyword_info::row);
    return table;
}();

}  // namespace

const conn_keyword_info& conn_keyword_row(conn_keyword keyword) {
    return keywords[to_underlying(keyword)];
}

keyword_table conn_keyword_table() {
    return rows;
}

}  // namespace qv

// The keywords of a connection string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "parameters/keyword_set.h"

namespace qv {

enum class conn_keyword : uint8_t {
    UserID,
    Password,
    DatabaseName,
    DatabaseFile,
    DatabaseSwitches,
    ServerName,
    Unconditional,
    StartLine,
    ConnectionName,
    AutoStop,
    DataSourceName,
    Integrated,
    FileDataSourceName,
    EncryptedPassword,
    CommBufferSize,
    Debug,
    Encryption,
    LivenessTimeout,
    LogFile,
    DisableMultiRowFetch,
    CommLinks,
    AutoStart,
    Charset,
    ForceStart,
    PktDump,
    AppInfo,
    PrefetchRows,
    PrefetchBuffer,
    DatabaseKey,
    Compress,
    CompressionThreshold,
    IdleTimeout,
    Language,
    LazyClose,
    DedicatedTask,
    IgnoreSQLCONNECT,
    IgnoreCache,
    RetryConnectionTimeout,
    Kerberos,
    TraceLevel,
    TraceLog,
};

inline constexpr size_t conn_keyword_count = static_cast<size_t>(conn_keyword::TraceLog) + 1;

inline constexpr auto all_conn_keywords = [] {
    std::array<conn_keyword, conn_keyword_count> keywords{};
    for (size_t number = 0; number < keywords.size(); ++number) keywords[number] = static_cast<conn_keyword>(number);
    return keywords;
}();

enum class value_kind : uint8_t { text, boolean, number };

// How the text of a numeric keyword is read. A number outside the range is moved to its nearer end.
struct number_rules {
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    bool zero_allowed = false;  // even below the minimum
    bool suffixes = false;      // k, m and g
};

struct conn_keyword_info {
    a_keyword_row row;
    value_kind kind = value_kind::text;
    int32_t initial = 0;  // of a number, or 1 for a boolean that starts out true
    number_rules rules = {};
    bool saved = true;  // belongs in a stored data source
};

[[nodiscard]] const conn_keyword_info& conn_keyword_row(conn_keyword keyword);

[[nodiscard]] keyword_table conn_keyword_table();

}  // namespace qv

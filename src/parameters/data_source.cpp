#include "parameters/data_source.h"

#include "parameters/conn_keywords.h"
#include "utils/dsn_store.h"
#include "utils/profile_file.h"

namespace qv {
namespace {

std::optional<std::string_view> stored_value(const ProfileSection& section, const a_keyword_row& row) {
    for (const std::string_view key : {row.long_name, row.short_name, row.alias}) {
        const char* const value = key.empty() ? nullptr : profile_section_get(section, key);
        if (value != nullptr && *value != '\0') return std::string_view{value}.substr(0, row.max_length);
    }
    return std::nullopt;
}

parse_result dsn_read(ProfileStore&& store, std::string_view section_name, a_keyword_set& set) {
    if (!store.open_ro()) return parse_result::data_source_unreadable;
    const std::optional<ProfileSection> section = store.get_section(section_name);
    store.close();
    if (!section) return parse_result::data_source_not_found;

    for (const conn_keyword keyword : all_conn_keywords) {
        if (keyword == conn_keyword::DataSourceName || keyword == conn_keyword::FileDataSourceName) continue;
        set.set(keyword, stored_value(*section, conn_keyword_row(keyword).row));
    }
    return parse_result::ok;
}

}  // namespace

parse_result dsn_read_parms(std::string_view name, data_source_kind kind, a_keyword_set& set) {
    set = a_keyword_set{conn_keyword_count};
    const parse_result result =
        kind == data_source_kind::odbc
            ? dsn_read(DsnStore{}, name, set)
            : dsn_read(ProfileFile{name, {.locate = true, .file_data_source = true}}, "ODBC", set);
    if (result != parse_result::ok) set.set_error_text(name);
    return result;
}

}  // namespace qv

#include "parameters/encryption_spec.h"

#include <algorithm>
#include <array>

#include "parameters/conn_parms.h"
#include "parameters/option_list.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

// In the order of tls_option.
constexpr std::array<a_keyword_row, 8> tls_option_table{{
    {"trusted_certificates"},
    {"certificate_company"},
    {"certificate_name"},
    {"certificate_unit"},
    {"certificate"},
    {"certificate_password"},
    {"tls_type"},
    {.long_name = "fips", .normaliser = bool_value_normalise},
}};

struct encryption_name {
    std::string_view name;
    encryption_type type;
};

constexpr std::array<encryption_name, 6> encryption_names{{
    {"none", encryption_type::none},
    {"simple", encryption_type::simple},
    {"ecc_tls", encryption_type::ecc_tls},
    {"ecc_legacy", encryption_type::ecc_tls},
    {"rsa_tls", encryption_type::rsa_tls},
    {"rsa_tls_fips", encryption_type::rsa_tls_fips},
}};

// Its options say which TLS is meant.
constexpr std::string_view any_tls_name = "tls";

// A well-formed name, but only a server can offer every encryption.
constexpr std::string_view all_name = "all";

std::optional<encryption_type> type_by_name(std::string_view name) {
    for (const encryption_name& known : encryption_names) {
        if (equal_ignoring_case(name, known.name)) return known.type;
    }
    return std::nullopt;
}

bool names_an_encryption(const option_item& item) {
    return type_by_name(item.name) || equal_ignoring_case(item.name, any_tls_name) ||
           equal_ignoring_case(item.name, all_name);
}

bool refuse(c_encryption_spec& spec, std::string_view word) {
    spec.bad_value = word;
    return false;
}

bool choose_by_tls_options(c_encryption_spec& spec, const option_item& item) {
    a_keyword_set options;
    if (tls_options_parse(item.options.value_or(""), options) != parse_result::ok) return refuse(spec, item.name);

    const std::string_view tls_type = options.get(tls_option::tls_type).value_or("rsa");
    if (equal_ignoring_case(tls_type, "ecc")) {
        spec.type = encryption_type::ecc_tls;
    } else if (equal_ignoring_case(tls_type, "rsa")) {
        spec.type = options.get(tls_option::fips) == "YES" ? encryption_type::rsa_tls_fips : encryption_type::rsa_tls;
    } else {
        return refuse(spec, tls_type);
    }
    return true;
}

bool choose_by_name(c_encryption_spec& spec, std::string_view name) {
    const std::optional<encryption_type> type = type_by_name(name);
    spec.type = type.value_or(encryption_type::none);
    return type || refuse(spec, name);
}

bool encryption_check_value(c_encryption_spec& spec, const option_item& item) {
    const bool accepted = equal_ignoring_case(item.name, any_tls_name) ? choose_by_tls_options(spec, item)
                                                                       : choose_by_name(spec, item.name);
    if (accepted && uses_tls(spec.type) && item.options) spec.options = *item.options;
    return accepted;
}

}  // namespace

parse_result tls_options_parse(std::string_view text, a_keyword_set& set) {
    return keyword_set_parse(text, set, tls_option_table);
}

parse_result encryption_option_check(std::string& value) {
    const std::optional<option_list> items = option_list_parse(value);
    if (!items) return parse_result::unbalanced_bracket;
    if (!std::ranges::all_of(*items, names_an_encryption)) return parse_result::bad_value;
    if (!items->empty()) value = option_list_build(*items);
    return parse_result::ok;
}

bool encryption_spec_parse(c_encryption_spec& spec, std::string_view value) {
    const std::optional<option_list> items = option_list_parse(value);
    if (!items) return refuse(spec, value);
    if (!items->empty()) return encryption_check_value(spec, items->front());
    spec.type = encryption_type::none;
    return true;
}

bool conn_parms_get_encryption(const a_conn_parm_set& parms, c_encryption_spec& spec) {
    if (conn_parm_is_set(parms, conn_keyword::Encryption)) {
        return encryption_spec_parse(spec, conn_parm_text(parms, conn_keyword::Encryption));
    }
    spec.type = encryption_type::none;
    return false;
}

}  // namespace qv

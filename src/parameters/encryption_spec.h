// The encryption that a connection asks for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parameters/keyword_list.h"
#include "parameters/keyword_set.h"

namespace qv {

struct a_conn_parm_set;

// The values travel in the AppConnect record.
enum class encryption_type : uint16_t { none = 0, simple = 1, ecc_tls = 2, rsa_tls = 3, rsa_tls_fips = 4 };

[[nodiscard]] constexpr bool uses_tls(encryption_type type) {
    return type >= encryption_type::ecc_tls && type <= encryption_type::rsa_tls_fips;
}

struct c_encryption_spec {
    encryption_type type = encryption_type::none;
    std::string options = {};    // for tls_options_parse; may hold a password
    std::string bad_value = {};  // the word that a refused choice failed on
};

enum class tls_option : uint8_t {
    trusted_certificates,
    certificate_company,
    certificate_name,
    certificate_unit,
    certificate,
    certificate_password,
    tls_type,
    fips,
};

// Replaces `set` with the TLS options of `text`, to be read as set.get(tls_option::certificate).
[[nodiscard]] parse_result tls_options_parse(std::string_view text, a_keyword_set& set);

// The check made when a connection string is parsed: every item names an encryption. Rewrites an accepted value in its
// standard form.
[[nodiscard]] parse_result encryption_option_check(std::string& value);

// Chooses by the first item of an Encryption value, or no encryption when it has none. False when it is refused.
[[nodiscard]] bool encryption_spec_parse(c_encryption_spec& spec, std::string_view value);

// As encryption_spec_parse, for the Encryption parameter. When that is not set: no encryption, and false.
[[nodiscard]] bool conn_parms_get_encryption(const a_conn_parm_set& parms, c_encryption_spec& spec);

}  // namespace qv

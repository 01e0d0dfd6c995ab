// Connection strings and the lists inside them, as an application or a data source gives them. What parses must be
// written back in a form that parses to the same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>

#include "parameters/conn_keywords.h"
#include "parameters/conn_parms.h"
#include "parameters/encryption_spec.h"
#include "parameters/keyword_list.h"
#include "parameters/option_list.h"

namespace {

using namespace qv;

void check_keywords_round_trip(std::string_view text) {
    a_keyword_set set;
    if (keyword_set_parse(text, set, conn_keyword_table()) != parse_result::ok) return;
    const std::string written = keyword_set_build_string(set, conn_keyword_table(), secrets::shown);
    a_keyword_set again;
    if (keyword_set_parse(written, again, conn_keyword_table()) != parse_result::ok) std::abort();
    if (keyword_set_build_string(again, conn_keyword_table(), secrets::shown) != written) std::abort();
}

// An item with neither name nor options at the end of a list is not written.
void check_option_list_round_trip(std::string_view text) {
    std::optional<option_list> list = option_list_parse(text);
    if (!list) return;
    while (!list->empty() && list->back().name.empty() && !list->back().options) list->pop_back();
    if (option_list_parse(option_list_build(*list)) != list) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    check_keywords_round_trip(text);
    check_option_list_round_trip(text);

    a_conn_parm_set parms;
    if (conn_parms_parse(parms, text, parse_sources::text_only) == parse_result::ok) {
        std::ignore = conn_parms_build_string(parms, secrets::masked);
        std::ignore = conn_parms_to_string(parms);
        c_encryption_spec spec;
        std::ignore = encryption_spec_parse(spec, conn_parm_text(parms, conn_keyword::Encryption));
    }
    a_keyword_set tls;
    std::ignore = tls_options_parse(text, tls);
    std::string value{text};
    std::ignore = encryption_option_check(value);
    return 0;
}

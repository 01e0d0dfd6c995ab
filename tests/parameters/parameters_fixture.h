/*
 * Shared helpers that parse connection text and compare the outcome, either as rebuilt text or as
 * a fault with the words it names.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "parameters/conn_parms.h"

namespace qv::test {

inline a_conn_parm_set parsed(std::string_view text) {
    // The default sources apply, so a SQLCONNECT set by the test takes part. A refusal is
    // reported, but the set is still returned.
    a_conn_parm_set parms;
    EXPECT_EQ(conn_parms_parse(parms, text), parse_result::ok) << text;
    return parms;
}

// Everything that a parse stored, as one text to compare.
inline std::string reparsed(std::string_view text, secrets mode = secrets::shown) {
    return conn_parms_build_string(parsed(text), mode);
}

inline void expect_refused(std::string_view text, parse_result result, std::string_view offending_text) {
    a_conn_parm_set parms;
    EXPECT_EQ(conn_parms_parse(parms, text), result) << text;
    EXPECT_EQ(parms.keywords.error_text(), offending_text) << text;
}

struct Rewrite {
    std::string_view from;
    std::string_view to;
};

}  // namespace qv::test

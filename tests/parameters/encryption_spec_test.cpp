/*
 * Checks the splitting of option lists and the encryption type chosen from ENC. The text is parsed
 * into a parameter set first, and conn_parms_get_encryption then fills a spec with the type and
 * options, or with the word it refused. A value can therefore pass the parser and still fail here.
 */
#include "parameters/encryption_spec.h"

#include "parameters/option_list.h"
#include "parameters_fixture.h"

namespace qv::test {
namespace {

TEST(OptionList, SplitsItemsAndRebuildsThemLosslessly) {
    // Brackets don't nest: the first closing one ends the options, so "d}" is dropped. No brackets
    // and empty brackets stay distinct, as "shmem" and "e{}" show. Parentheses are kept where the
    // options contain a closing brace, which would otherwise end them early.
    const struct {
        std::string_view text;
        option_list items;
        std::string_view rebuilt;
    } cases[] = {
        {"tcpip (a=1,2;b) , shmem ,", {{"tcpip", "a=1,2;b"}, {"shmem", {}}}, "tcpip{a=1,2;b},shmem"},
        {"a{b{c}d},e()", {{"a", "b{c"}, {"e", ""}}, "a{b{c},e{}"},
        {",a,,b", {{"", {}}, {"a", {}}, {"", {}}, {"b", {}}}, ",a,,b"},
        {"tls(certificate=a}b;fips=y)", {{"tls", "certificate=a}b;fips=y"}}, "tls(certificate=a}b;fips=y)"},
        {" \t", {}, ""},
    };
    for (const auto& [text, items, rebuilt] : cases) {
        EXPECT_EQ(option_list_parse(text), items) << text;
        EXPECT_EQ(option_list_build(items), rebuilt);
    }
    EXPECT_EQ(option_list_parse("a,tls{x)"), std::nullopt);
}

TEST(EncryptionSpec, TheFirstItemChooses) {
    using enum encryption_type;
    // Plain tls means RSA, and fips=on turns it into the FIPS type, but with tls_type=ECC it stays
    // ecc_tls. Options are passed on whole for TLS and dropped for simple.
    const struct {
        std::string_view given;
        encryption_type type;
        std::string_view options;
    } cases[] = {
        {"ENC=' '", none, ""},
        {"ENC=None", none, ""},
        {"ENC=SIMPLE(x)", simple, ""},
        {"ENC=tls", rsa_tls, ""},
        {"ENC=tls{fips=on}", rsa_tls_fips, "fips=on"},
        {"ENC=tls{tls_type=ECC;fips=yes}", ecc_tls, "tls_type=ECC;fips=yes"},
        {"ENC=ecc_legacy(certificate=c)", ecc_tls, "certificate=c"},
        {"ENC=rsa_tls,simple", rsa_tls, ""},
        {"ENC=rsa_tls_fips", rsa_tls_fips, ""},
    };
    for (const auto& [given, type, options] : cases) {
        c_encryption_spec spec;
        EXPECT_TRUE(conn_parms_get_encryption(parsed(given), spec)) << given;
        EXPECT_EQ(spec.type, type) << given;
        EXPECT_EQ(spec.options, options) << given;
    }
}

TEST(EncryptionSpec, AnUnsetParameterChoosesNothing) {
    c_encryption_spec spec{.type = encryption_type::simple};
    EXPECT_FALSE(conn_parms_get_encryption(parsed("UID=u"), spec));
    // The spec is reset even when the call returns false, so no earlier choice survives.
    EXPECT_EQ(spec.type, encryption_type::none);
}

TEST(EncryptionSpec, ARefusedChoiceKeepsTheWordItFailedOn) {
    // A bad tls_type is named by its value, a bad fips by its item, spelled as given.
    const Rewrite cases[] = {{"ENC=all", "all"}, {"ENC=tls{tls_type=dsa}", "dsa"}, {"ENC=TLS{fips=maybe}", "TLS"}};
    for (const auto& [given, bad_value] : cases) {
        c_encryption_spec spec;
        EXPECT_FALSE(conn_parms_get_encryption(parsed(given), spec)) << given;
        EXPECT_EQ(spec.bad_value, bad_value);
    }
}

}  // namespace
}  // namespace qv::test

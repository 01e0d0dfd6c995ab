/*
 * Checks that masked connection strings hide passwords and keys, and that encoded passwords decode
 * correctly. The encoder here is the inverse of the decoder under test, and both must use the same
 * deployment table.
 */
#include "parameters/secrets.h"

#include "parameters_fixture.h"
#include "support/environment.h"
#include "utils/deployment.h"

namespace qv::test {
namespace {

TEST(Secrets, TheMaskedStringHoldsNoPasswordOrKey) {
    // The mask has a fixed width, so it doesn't reveal a secret's length. An unclosed quote masks
    // all the rest. -ek counts only at the start of a word, so my-ekg.db stays, while the attached
    // key in -ekkey is hidden.
    const Rewrite cases[] = {
        {"UID=u;PWD='a;b';ENP=00ff;DBKEY=k", "UID=u;PWD=********;ENP=********;DBKEY=********"},
        {"ENC=tls(Certificate_Password = a b)", "ENC='tls{Certificate_Password =********}'"},
        {"ENC=tls(certificate_password#'a;b';fips=y),simple", "ENC='tls{certificate_password#********;fips=y},simple'"},
        {"ENC=tls(certificate_password='a;b)", "ENC='tls{certificate_password=********}'"},
        {"DBS=-r -EK  key -n x", "DBS='-r -EK  ******** -n x'"},
        {R"(DBS=/ek "a \" b" -r)", "DBS='/ek ******** -r'"},
        {R"(START=s my-ekg.db "-ek" k b.db -ekkey)", R"(START='s my-ekg.db "-ek" ******** b.db -ek********')"},
        {"START=s -ec tls(certificate_password=p;fips=y)", "START='s -ec tls(certificate_password=********;fips=y)'"},
        {"ENC=rsa_tls(fips=y,certificate_password=p)", "ENC='rsa_tls{fips=y,certificate_password=********}'"},
        {"START=s -ek", "START='s -ek'"},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(reparsed(from, secrets::masked), to);
}

std::string encode(std::string_view password) {
    const auto& table = deployment::encrypted_password_table;
    std::string text;
    uint8_t coded = 0;
    for (size_t i = 0; i < password.size(); ++i) {
        // Each byte is chained to the coded byte before it, so decoding XORs a byte with its
        // predecessor and the table entry.
        coded ^= static_cast<uint8_t>(password[i]) ^ table[i % table.size()];
        text += to_hex({coded});
    }
    return text;
}

TEST(Secrets, AnEncryptedPasswordIsDecodedUpToItsFirstZero) {
    EXPECT_EQ(encrypted_password_decode(encode("longer than the table \xE9")), "longer than the table \xE9");
    // The explicit length carries the zero and "cd" into the encoder; a plain literal would stop
    // at "ab".
    EXPECT_EQ(encrypted_password_decode(encode({"ab\0cd", 5})), "ab");
    for (const std::string_view malformed : {"", "5b2", "5g", "-1", " 1", "0x"}) {
        EXPECT_EQ(encrypted_password_decode(malformed), std::nullopt) << malformed;
    }
}

}  // namespace
}  // namespace qv::test

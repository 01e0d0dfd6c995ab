// Loading the Kerberos mechanism and stepping a context, with a GSS-API library that makes tokens of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/login/kerberos.h"
#include "support/environment.h"
#include "utils/etc/locale_cache.h"
#include "utils/language_message_source.h"

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Loads the Kerberos mechanism, starts contexts and steps them with server tokens, judging the
// outcome by return values and by the log lines gathered in `lines`. The loaded mechanism is
// shared beyond a single test, so every successful krb_load is paired with a krb_unload; one left
// over would decide what the next test gets.
class KerberosMechanism : public testing::Test {
protected:
    KerberosMechanism() {
        use_standin("gss_stub");
        EXPECT_EQ(msg_source_load_language(messages_), msg_load_result::loaded);
    }

    std::vector<std::string> lines;
    const KrbLog log{messages_, [this](std::string_view text) { lines.emplace_back(text); }};

private:
    LocaleCache locale_;
    LanguageMessageSource messages_{locale_};
};

TEST_F(KerberosMechanism, WhileOneIsLoadedEveryLoginSharesItWhateverItNames) {
    ASSERT_TRUE(krb_load("stub.dll", log));
    // This succeeds although it names another library, and logs nothing, because stub.dll is
    // already loaded. It still counts as a load, hence the two unloads below.
    EXPECT_TRUE(krb_load("missing.dll", log));
    EXPECT_THAT(lines, ElementsAre("Using Kerberos through GSS-API, from stub.dll"));
    krb_unload();
    krb_unload();

    lines.clear();
    // The same name fails now, which shows that the second unload let go of stub.dll. A failed
    // load needs no unload.
    EXPECT_FALSE(krb_load("missing.dll", log));
    EXPECT_THAT(lines, ElementsAre("Cannot load the Kerberos library missing.dll"));
    EXPECT_EQ(krb_start(log, "p@R"), nullptr);
}

// The mode comes from the name of the load that finds nothing loaded.
TEST_F(KerberosMechanism, SspiInAnyLetterCaseIsTheSystemsInterface) {
    ASSERT_TRUE(krb_load("sSpI", log));
    // Without this unload the next load would share the SSPI mechanism and log no second line.
    krb_unload();
    ASSERT_TRUE(krb_load("stub.dll", log));
    krb_unload();
    EXPECT_THAT(lines, ElementsAre("Using Kerberos through SSPI, from secur32.dll",
                                   "Using Kerberos through GSS-API, from stub.dll"));
}

TEST_F(KerberosMechanism, AContextAsksForTheServersTokenUntilItIsComplete) {
    ASSERT_TRUE(krb_load("stub.dll", log));
    {
        // The inner scope destroys both contexts before the mechanism they came from is unloaded.
        const std::unique_ptr<KrbContext> accepted = krb_start(log, "p@R");
        ASSERT_NE(accepted, nullptr);
        // The first token is there as soon as the context starts, before anything has come from
        // the server.
        EXPECT_EQ(to_hex({accepted->token().begin(), accepted->token().end()}), to_hex(hex("54 31")));
        EXPECT_TRUE(accepted->continue_needed());
        EXPECT_TRUE(accepted->accept(bytes_of("S1")));
        EXPECT_FALSE(accepted->continue_needed());
        EXPECT_TRUE(accepted->token().empty());

        const std::unique_ptr<KrbContext> refused = krb_start(log, "p@R");
        ASSERT_NE(refused, nullptr);
        // A refused token also ends the exchange: the context asks for no further one.
        EXPECT_FALSE(refused->accept(bytes_of("XX")));
        EXPECT_FALSE(refused->continue_needed());
    }
    krb_unload();
    EXPECT_THAT(lines, testing::Contains(HasSubstr("The Kerberos call gss_init_sec_context (2) failed")));
}

}  // namespace
}  // namespace qv::test

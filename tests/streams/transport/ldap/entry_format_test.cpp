#include <gtest/gtest.h>

#include "streams/transport/ldap/entry_format.h"

namespace qv {
namespace {

TEST(LdapEntryFormat, ANameMeansItselfInDistinguishedNamesAndFilters) {
    const std::string container = ldap_container_dn("dc=qv,dc=test");
    EXPECT_EQ(container, "OU=OrlimarTWL,dc=qv,dc=test");
    EXPECT_EQ(ldap_container_dn(std::nullopt), "OU=OrlimarTWL");

    const struct {
        std::string name, dn_value, filter_value;
    } cases[] = {
        {"srv1", "srv1", "srv1"},
        {"a*(b)\\c", "a*(b)\\\\c", "a\\2a\\28b\\29\\5cc"},
        {"x,cn=y+z", "x\\,cn\\=y\\+z", "x,cn=y+z"},
        {" #lead ", "\\ #lead\\ ", " #lead "},
        {"tab\there", "tab\\09here", "tab\there"},
    };
    for (const auto& [name, dn_value, filter_value] : cases) {
        EXPECT_EQ(ldap_server_dn(name, container), "CN=" + dn_value + "," + container) << name;
        EXPECT_EQ(ldap_server_filter(name),
                  "(&(|(objectClass=applicationProcess)(objectClass=applicationEntity))"
                  "(description=*Tarnwell Server*)(cn=" +
                      filter_value + "))")
            << name;
        EXPECT_EQ(ldap_server_name_of(ldap_server_dn(name, container)), name);
    }
    EXPECT_EQ(ldap_server_filter(std::nullopt).substr(ldap_server_filter(std::nullopt).size() - 7), "(cn=*))");
}

TEST(LdapEntryFormat, TheServerNameIsTheFirstComponentOfTheDistinguishedName) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"CN=srv1,OU=OrlimarTWL,dc=qv", "srv1"},
        {"cn=srv1,ou=OrlimarTWL", "srv1"},
        {"cn=a\\2Cb\\,c\\2a,ou=x", "a,b,c*"},
        {"cn=plain", "plain"},
        {"ou=srv1,cn=x", std::nullopt},
        {"cn=cut\\", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [dn, name] : cases) EXPECT_EQ(ldap_server_name_of(dn), name) << dn;
}

TEST(LdapEntryFormat, AnEntryIsStaleAtItsTimeOutOrFromAnEarlierDay) {
    // 10 March 2026 (the month counts from 0), 00:00:01 UTC.
    const DateTime now{.year = 2026, .month = 2, .day = 10, .hour = 0, .minute = 0, .second = 1};
    const struct {
        const char* stamp;
        uint32_t timeout;
        bool stale;
    } cases[] = {
        {"20260309235959Z", 600, true},  // the day before, two seconds ago
        {"20260309235959Z", 0, false},   // no time-out, no stale entry
        {"20260310000001Z", 1, false},   // this very second
        {"20260310000000Z", 1, true},    {"20260310000000Z", 2, false},
        {"20260310120000Z", 1, false},    // later today than now
        {"20260410000000Z", 600, false},  // a month ahead
        {"20250310000001Z", 600, true},   // a year ago
    };
    for (const auto& [stamp, timeout, stale] : cases) {
        EXPECT_EQ(ldap_stamp_is_stale(stamp, timeout, now), stale) << stamp << " " << timeout;
    }
}

TEST(LdapEntryFormat, AStampTooShortToHoldTheTimeCountsAsAbsent) {
    using Stamps = std::vector<std::string>;
    const Stamps full{"20260310000000Z"}, bare{"20260310000000"}, short_one{"2026031"}, none;
    EXPECT_EQ(ldap_staleness_stamp(full, Stamps{"20250101000000Z"}), full.front());
    EXPECT_EQ(ldap_staleness_stamp(bare, none), bare.front());
    EXPECT_EQ(ldap_staleness_stamp(short_one, full), full.front());
    EXPECT_EQ(ldap_staleness_stamp(none, full), full.front());
    EXPECT_EQ(ldap_staleness_stamp(short_one, Stamps{""}), std::nullopt);
}

}  // namespace
}  // namespace qv

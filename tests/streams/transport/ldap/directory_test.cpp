// The directory against real directory servers, each test below a base DN of its own.
#include <gmock/gmock.h>

#include <thread>

#include "streams/transport/ldap/directory.h"
#include "streams/transport/ldap/entry_format.h"
#include "streams/transport/net/address_text.h"
#include "streams/transport/net/started_network.h"
#include "support/directory.h"

namespace qv {
namespace {

using enum directory_result;
using test::DirectoryAdmin;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

using Addresses = std::vector<c_net_addr>;

std::vector<std::string> texts_of(const Addresses& addresses) {
    std::vector<std::string> texts;
    for (const c_net_addr& address : addresses) texts.push_back(to_text(address, {address_form::with_port}));
    return texts;
}

// "name port" for each listed server.
std::vector<std::string> listed(c_srv_list& servers) {
    std::vector<std::string> found;
    for (const c_srv_entry* entry = servers.first(); entry != nullptr; entry = servers.next()) {
        found.push_back(entry->name.value_or("?") + " " + std::to_string(entry->port));
    }
    return found;
}

class LdapDirectory : public test::StartedNetwork {
protected:
    explicit LdapDirectory(uint16_t port = test::plain_directory_port)
        : port_{port}, admin{port}, base{admin.make_base(test::unique_name("t"))} {
        settings();
    }

    // Rewrites twldap.ini, which every operation reads again.
    void settings(const std::string& more = "") const {
        test::write_file("twldap.ini", test::directory_settings(base, more, port_));
    }

    [[nodiscard]] std::string dn_of(const std::string& name) const {
        return ldap_server_dn(name, ldap_container_dn(base));
    }

    [[nodiscard]] std::optional<std::vector<std::string>> values(const std::string& name,
                                                                 const std::string& attribute) {
        return admin.values(dn_of(name), attribute);
    }

    static Addresses at(std::initializer_list<const char*> texts) {
        Addresses addresses;
        for (const char* text : texts) addresses.push_back(net_resolve(text));
        return addresses;
    }

    const uint16_t port_;
    DirectoryAdmin admin;
    const std::string base;
};

TEST_F(LdapDirectory, AServerEntryIsRegisteredFoundListedRefreshedAndRemoved) {
    c_ldap_directory directory;
    bool has_timestamps = false;
    ASSERT_EQ(directory.check(has_timestamps), ok);
    EXPECT_TRUE(has_timestamps);
    EXPECT_EQ(directory.port(), test::plain_directory_port);
    EXPECT_EQ(directory.server(), "127.0.0.1");

    bool replaced = true;
    const Addresses own = at({"127.0.0.1:5001", "(2001:db8::1):5002"});
    ASSERT_EQ(directory.register_server("srv1", own, replaced), ok);
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(directory.registered());
    EXPECT_THAT(values("srv1", "objectClass").value(), UnorderedElementsAre("applicationProcess", "top"));
    EXPECT_THAT(values("srv1", "cn").value(), ElementsAre("srv1"));
    EXPECT_THAT(values("srv1", "l").value(), ElementsAre("127.0.0.1:5001", "(2001:db8::1):5002"));
    EXPECT_THAT(values("srv1", "description").value(), ElementsAre(ldap_server_description()));
    EXPECT_THAT(values("srv1", "presentationAddress").value(), ElementsAre());

    Addresses found;
    EXPECT_EQ(directory.lookup_server("SRV1", found), ok);
    EXPECT_THAT(texts_of(found), ElementsAre("127.0.0.1:5001", "(2001:db8::1):5002"));
    c_srv_list servers;
    EXPECT_EQ(directory.list_servers(servers), ok);
    EXPECT_THAT(listed(servers), ElementsAre("srv1 5001"));

    char description[16];
    EXPECT_EQ(directory.get_attribute("srv1", "description", description), ok);
    EXPECT_STREQ(description, ldap_server_description().substr(0, sizeof description - 1).c_str());
    EXPECT_EQ(directory.get_attribute("srv1", "seeAlso", description), call_failed);
    EXPECT_EQ(directory.failed_call(), "");
    EXPECT_EQ(directory.get_attribute("srv2", "description", description), no_entry);

    // The refresh writes the description again, and with it the stamp that keeps the entry live.
    ASSERT_EQ(admin.replace(dn_of("srv1"), "description", "Tarnwell Server, once"), LDAP_SUCCESS);
    EXPECT_EQ(directory.refresh(), ok);
    EXPECT_THAT(values("srv1", "description").value(), ElementsAre(ldap_server_description()));

    EXPECT_EQ(directory.unregister_server(), ok);
    EXPECT_FALSE(directory.registered());
    EXPECT_EQ(values("srv1", "cn"), std::nullopt);
    found.clear();
    EXPECT_EQ(directory.lookup_server("srv1", found), no_entry);
    EXPECT_EQ(directory.refresh(), not_registered);
    EXPECT_EQ(directory.unregister_server(), ok);
}

TEST_F(LdapDirectory, ARegistrationLeavesAnotherServersLiveEntryAlone) {
    ASSERT_EQ(admin.add_server(base, "srv", {"127.0.0.1:7000"}), LDAP_SUCCESS);
    c_ldap_directory directory;
    bool replaced = false;
    EXPECT_EQ(directory.register_server("srv", at({"127.0.0.1:7001"}), replaced), name_taken);
    EXPECT_FALSE(directory.registered());
    EXPECT_EQ(directory.register_server("srv", {}, replaced), no_address);

    // The entry that the same server left behind when it last ran.
    EXPECT_EQ(directory.register_server("srv", at({"127.0.0.1:7000", "127.0.0.1:7002"}), replaced), ok);
    EXPECT_FALSE(replaced);
    EXPECT_THAT(values("srv", "l").value(), ElementsAre("127.0.0.1:7000", "127.0.0.1:7002"));

    // Registering another name first removes this object's earlier entry.
    EXPECT_EQ(directory.register_server("other", at({"127.0.0.1:7003"}), replaced), ok);
    EXPECT_EQ(values("srv", "cn"), std::nullopt);

    settings("force_register=2\n");
    ASSERT_EQ(admin.add_server(base, "taken", {"127.0.0.1:7004"}), LDAP_SUCCESS);
    EXPECT_EQ(directory.register_server("taken", at({"127.0.0.1:7005"}), replaced), name_taken);
    settings("force_register=True\n");
    EXPECT_EQ(directory.register_server("taken", at({"127.0.0.1:7005"}), replaced), ok);
    EXPECT_THAT(values("taken", "l").value(), ElementsAre("127.0.0.1:7005"));

    // A forced registration always deletes first, which fails for a name that has no entry yet.
    settings();
    EXPECT_EQ(directory.register_server("new", at({"127.0.0.1:7006"}), replaced), call_failed);
    EXPECT_EQ(directory.failed_call(), "ldap_delete_s");
    EXPECT_EQ(values("new", "cn"), std::nullopt);
}

TEST_F(LdapDirectory, OnlyUsableEntriesAreFoundAndListed) {
    ASSERT_EQ(admin.add_server(base, "good", {"127.0.0.1:6001"}), LDAP_SUCCESS);
    ASSERT_EQ(admin.add_server(base, "twin", {"127.0.0.1:6002"}), LDAP_SUCCESS);
    ASSERT_EQ(admin.add("cn=twin2," + DirectoryAdmin::container_of(base), {{"objectClass", {"applicationProcess"}},
                                                                           {"cn", {"twin2", "twin"}},
                                                                           {"description", {"Tarnwell Server"}},
                                                                           {"l", {"127.0.0.1:6003"}}}),
              LDAP_SUCCESS);
    ASSERT_EQ(
        admin.add("cn=bare," + DirectoryAdmin::container_of(base),
                  {{"objectClass", {"applicationProcess"}}, {"cn", {"bare"}}, {"description", {"Tarnwell Server"}}}),
        LDAP_SUCCESS);
    ASSERT_EQ(admin.add("cn=other," + DirectoryAdmin::container_of(base), {{"objectClass", {"applicationProcess"}},
                                                                           {"cn", {"other"}},
                                                                           {"description", {"A print server"}},
                                                                           {"l", {"127.0.0.1:6004"}}}),
              LDAP_SUCCESS);
    // Written by hand, with a hexadecimal escape in its name.
    ASSERT_EQ(
        admin.add("cn=odd\\2Cname," + DirectoryAdmin::container_of(base), {{"objectClass", {"applicationProcess"}},
                                                                           {"cn", {"odd,name"}},
                                                                           {"description", {"Tarnwell Server"}},
                                                                           {"l", {"127.0.0.1:6005"}}}),
        LDAP_SUCCESS);

    c_ldap_directory directory;
    Addresses found;
    EXPECT_EQ(directory.lookup_server("twin", found), several_entries);
    EXPECT_EQ(directory.lookup_server("bare", found), no_entry);
    EXPECT_EQ(directory.lookup_server("other", found), no_entry);
    EXPECT_EQ(directory.lookup_server("g*", found), no_entry);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(directory.lookup_server("odd,name", found), ok);
    EXPECT_THAT(texts_of(found), ElementsAre("127.0.0.1:6005"));

    // The entry without addresses spoils the result, but not the list.
    c_srv_list servers;
    EXPECT_EQ(directory.list_servers(servers), no_entry);
    EXPECT_THAT(listed(servers), UnorderedElementsAre("good 6001", "twin 6002", "twin2 6003", "odd,name 6005"));
}

TEST_F(LdapDirectory, AnAddressThatDoesNotResolveIsListedAsTheDirectoryHoldsIt) {
    ASSERT_EQ(admin.add_server(base, "good", {"127.0.0.1:6011"}), LDAP_SUCCESS);
    ASSERT_EQ(admin.add_server(base, "lost", {"no such host!"}), LDAP_SUCCESS);

    c_ldap_directory directory;
    c_srv_list servers;
    EXPECT_EQ(directory.list_servers(servers), ok);
    EXPECT_THAT(listed(servers), ElementsAre("good 6011", "lost 0"));
    const c_srv_entry* lost = servers.find({.name = "lost"});
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->address_text, "no such host!");
    EXPECT_EQ(lost->address, std::nullopt);

    // A connect has no use for it.
    Addresses found;
    EXPECT_EQ(directory.lookup_server("lost", found), no_entry);
    EXPECT_TRUE(found.empty());
}

TEST_F(LdapDirectory, NamesThatLookLikeFiltersOrDistinguishedNamesMeanThemselves) {
    const std::string tricky = "a*(b),cn=c\\d";
    ASSERT_EQ(admin.add_server(base, "a", {"127.0.0.1:6101"}), LDAP_SUCCESS);
    c_ldap_directory directory;
    bool replaced = false;
    ASSERT_EQ(directory.register_server(tricky, at({"127.0.0.1:6100"}), replaced), ok);
    EXPECT_THAT(values(tricky, "cn").value(), ElementsAre(tricky));

    Addresses found;
    EXPECT_EQ(directory.lookup_server(tricky, found), ok);
    EXPECT_THAT(texts_of(found), ElementsAre("127.0.0.1:6100"));
    EXPECT_EQ(directory.lookup_server("a*", found), no_entry);
    c_srv_list servers;
    EXPECT_EQ(directory.list_servers(servers), ok);
    EXPECT_THAT(listed(servers), UnorderedElementsAre(tricky + " 6100", "a 6101"));
    EXPECT_EQ(directory.unregister_server(), ok);
    EXPECT_EQ(values(tricky, "cn"), std::nullopt);
    EXPECT_THAT(values("a", "cn").value(), ElementsAre("a"));
}

TEST_F(LdapDirectory, AnEntryOlderThanTheSearchTimeOutIsStale) {
    ASSERT_EQ(admin.add_server(base, "old", {"127.0.0.1:6201"}), LDAP_SUCCESS);
    settings("search_timeout=1\n");
    std::this_thread::sleep_for(std::chrono::seconds{2});

    c_ldap_directory directory;
    Addresses found;
    EXPECT_EQ(directory.lookup_server("old", found), stale);
    EXPECT_TRUE(found.empty());
    c_srv_list servers;
    EXPECT_EQ(directory.list_servers(servers), ok);
    EXPECT_THAT(listed(servers), ElementsAre());

    // Another server may take over a stale entry.
    bool replaced = false;
    EXPECT_EQ(directory.register_server("old", at({"127.0.0.1:6202"}), replaced), ok);
    EXPECT_TRUE(replaced);
    EXPECT_THAT(values("old", "l").value(), ElementsAre("127.0.0.1:6202"));

    settings("search_timeout=0\n");
    ASSERT_EQ(admin.add_server(base, "older", {"127.0.0.1:6203"}), LDAP_SUCCESS);
    std::this_thread::sleep_for(std::chrono::seconds{1});
    EXPECT_EQ(directory.lookup_server("older", found), ok);
    EXPECT_THAT(texts_of(found), ElementsAre("127.0.0.1:6203"));
}

TEST_F(LdapDirectory, UnusableSettingsAndDirectoriesGiveTheirResults) {
    bool has_timestamps = false;
    const struct {
        std::optional<std::string> file;
        directory_result result;
        std::string_view failed_call;
    } cases[] = {
        {std::nullopt, settings_not_found, ""},
        {"[Other]\nserver=127.0.0.1\n", settings_without_section, ""},
        {"[LDAP]\nserver=127.0.0.1\nbasedn=ou=none," + std::string{test::directory_suffix} + "\n", no_container, ""},
        {test::directory_settings(base,
                                  "read_authdn=" + std::string{test::directory_admin_dn} + "\nread_password=wrong\n"),
         bind_failed, "ldap_simple_bind_s"},
        {"[LDAP]\nserver=127.0.0.1\nport=1\n", bind_failed, "ldap_simple_bind_s"},
    };
    for (const auto& [file, result, failed_call] : cases) {
        if (file) {
            test::write_file("twldap.ini", *file);
        } else {
            DeleteFileA("twldap.ini");
        }
        c_ldap_directory directory;
        EXPECT_EQ(directory.check(has_timestamps), result) << file.value_or("(none)");
        EXPECT_EQ(directory.failed_call(), failed_call);
        if (!failed_call.empty()) {
            EXPECT_NE(directory.error_text(), "");
        }
        EXPECT_EQ(directory.settings_file(), "twldap.ini");
    }

    // Found, but held by another with no sharing at all; nothing of the earlier reading stays.
    test::write_file("twldap.ini", test::directory_settings(base));
    c_ldap_directory locked_out;
    EXPECT_EQ(locked_out.check(has_timestamps), ok);
    const HANDLE held = CreateFileA("twldap.ini", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(locked_out.check(has_timestamps), settings_unreadable);
    EXPECT_EQ(locked_out.server(), std::nullopt);
    CloseHandle(held);
    EXPECT_EQ(locked_out.check(has_timestamps), ok);

    c_ldap_directory named{"elsewhere.ini"};
    EXPECT_EQ(named.check(has_timestamps), settings_not_found);
    EXPECT_EQ(named.settings_file(), "elsewhere.ini");
    test::write_file("elsewhere.ini", test::directory_settings(base));
    EXPECT_EQ(named.check(has_timestamps), ok);
    EXPECT_TRUE(named.settings_loaded());
}

class LdapActiveDirectory : public LdapDirectory {
protected:
    LdapActiveDirectory() : LdapDirectory{test::active_directory_port} {}
};

TEST_F(LdapActiveDirectory, EntriesTakeItsClassAndKeepTheirAddressesInOu) {
    c_ldap_directory directory;
    bool replaced = false;
    ASSERT_EQ(directory.register_server("ad1", at({"127.0.0.1:5101", "127.0.0.1:5102"}), replaced), ok)
        << directory.failed_call() << ": " << directory.error_text() << " "
        << directory.server_error_text().value_or("");
    EXPECT_THAT(values("ad1", "objectClass").value(), UnorderedElementsAre("applicationEntity", "top"));
    EXPECT_THAT(values("ad1", "presentationAddress").value(), ElementsAre(" "));
    EXPECT_THAT(values("ad1", "ou").value(), ElementsAre("127.0.0.1:5101", "127.0.0.1:5102"));
    EXPECT_THAT(values("ad1", "l").value(), ElementsAre());

    Addresses found;
    EXPECT_EQ(directory.lookup_server("ad1", found), ok);
    EXPECT_THAT(texts_of(found), ElementsAre("127.0.0.1:5101", "127.0.0.1:5102"));
    EXPECT_EQ(directory.refresh(), ok);
    EXPECT_THAT(values("ad1", "description").value(), ElementsAre(ldap_server_description()));
    EXPECT_EQ(directory.unregister_server(), ok);
    EXPECT_EQ(values("ad1", "cn"), std::nullopt);
}

TEST_F(LdapActiveDirectory, OnceSeenTheObjectKeepsTakingItForActiveDirectory) {
    c_ldap_directory directory;
    bool has_timestamps = false;
    ASSERT_EQ(directory.check(has_timestamps), ok);

    DirectoryAdmin plain;
    const std::string plain_base = plain.make_base(test::unique_name("t"));
    // A port that the file no longer names would stay as it was.
    test::write_file("twldap.ini", test::directory_settings(plain_base, "port=389\n"));
    bool replaced = false;
    ASSERT_EQ(directory.register_server("ad2", at({"127.0.0.1:5201"}), replaced), ok);
    const std::string dn = ldap_server_dn("ad2", ldap_container_dn(plain_base));
    EXPECT_THAT(plain.values(dn, "objectClass").value(), UnorderedElementsAre("applicationEntity", "top"));
    EXPECT_THAT(plain.values(dn, "ou").value(), ElementsAre("127.0.0.1:5201"));

    // A fresh object sees an ordinary directory.
    c_ldap_directory fresh;
    Addresses found;
    EXPECT_EQ(fresh.lookup_server("ad2", found), no_entry);
}

}  // namespace
}  // namespace qv

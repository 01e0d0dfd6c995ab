#include "streams/transport/ldap/session.h"

#include <algorithm>
#include <utility>

#include "streams/transport/ldap/library.h"
#include "utils/flags.h"

namespace qv {
namespace {

// The LDAP library takes every text as `char*`, although it only reads them.
char* chars(const char* text) {
    return const_cast<char*>(text);
}

char* chars(const std::string& text) {
    return chars(text.c_str());
}

char* chars(const std::optional<std::string>& text) {
    return text ? chars(*text) : nullptr;
}

template <class Text>
std::vector<char*> null_terminated(const std::vector<Text>& texts) {
    std::vector<char*> pointers(texts.size() + 1);
    std::ranges::transform(texts, pointers.begin(), [](const Text& text) { return chars(text); });
    return pointers;
}

ldap_code code_of(ULONG answer) {
    const auto code = static_cast<ldap_code>(answer);
    return code == ldap_code::partial_results ? ldap_code::success : code;
}

// Attributes, which must outlive it, in the form that an add or a modify takes.
class ChangeList {
public:
    ChangeList(ldap_change change, std::span<const LdapAttribute> attributes)
        : values_(attributes.size()), changes_(attributes.size()), pointers_(attributes.size() + 1) {
        for (size_t i = 0; i < attributes.size(); ++i) {
            values_[i] = null_terminated(attributes[i].values);
            changes_[i] = {to_underlying(change), chars(attributes[i].name), {values_[i].data()}};
            pointers_[i] = &changes_[i];
        }
    }

    [[nodiscard]] LDAPModA** get() { return pointers_.data(); }

private:
    std::vector<std::vector<char*>> values_;
    std::vector<LDAPModA> changes_;
    std::vector<LDAPModA*> pointers_;
};

}  // namespace

std::span<const std::string> LdapEntry::values(std::string_view attribute) const {
    const auto found = std::ranges::find(attributes, attribute, &LdapAttribute::name);
    return found != attributes.end() ? std::span{found->values} : std::span<const std::string>{};
}

LdapSession::LdapSession() : library_{ldap_library_acquire()} {}

LdapSession::~LdapSession() {
    unbind();
    if (available()) ldap_library_release();
}

bool LdapSession::open(const std::optional<std::string>& host, uint16_t port) {
    unbind();
    connection_ = library_->ldap_init(chars(host), port);
    return connection_ != nullptr;
}

ldap_code LdapSession::open_error() const {
    return static_cast<ldap_code>(library_->LdapGetLastError());
}

void LdapSession::unbind() {
    if (connection_ != nullptr) library_->ldap_unbind_s(std::exchange(connection_, nullptr));
}

ldap_code LdapSession::bind(const LdapCredentials& credentials) {
    return code_of(library_->ldap_simple_bind_s(connection_, chars(credentials.dn), chars(credentials.password)));
}

LdapFindings LdapSession::search(const LdapSearch& request) {
    const bool names_only = request.attributes.empty();
    std::vector<char*> attributes = null_terminated(request.attributes);
    LDAPMessage* result = nullptr;
    LdapFindings findings{code_of(
        library_->ldap_search_s(connection_, chars(request.base), to_underlying(request.scope), chars(request.filter),
                                names_only ? nullptr : attributes.data(), names_only ? TRUE : FALSE, &result))};
    if (result == nullptr) return findings;

    if (findings.code == ldap_code::success) {
        for (LDAPMessage* entry = library_->ldap_first_entry(connection_, result); entry != nullptr;
             entry = library_->ldap_next_entry(connection_, entry)) {
            findings.entries.push_back(copy_entry(entry, request.attributes));
        }
    }
    library_->ldap_msgfree(result);
    return findings;
}

LdapEntry LdapSession::copy_entry(ldapmsg* entry, std::span<const char* const> attributes) const {
    LdapEntry copy{.dn = take_text(library_->ldap_get_dn(connection_, entry))};
    for (const char* name : attributes) {
        char** const values = library_->ldap_get_values(connection_, entry, chars(name));
        if (values == nullptr) continue;
        LdapAttribute& attribute = copy.attributes.emplace_back(LdapAttribute{name});
        for (char** value = values; *value != nullptr; ++value) attribute.values.emplace_back(*value);
        library_->ldap_value_free(values);
    }
    return copy;
}

ldap_code LdapSession::add(const std::string& dn, std::span<const LdapAttribute> attributes) {
    return code_of(library_->ldap_add_s(connection_, chars(dn), ChangeList{ldap_change::add, attributes}.get()));
}

ldap_code LdapSession::modify(const std::string& dn, ldap_change change, const LdapAttribute& attribute) {
    return code_of(library_->ldap_modify_s(connection_, chars(dn), ChangeList{change, {&attribute, 1}}.get()));
}

ldap_code LdapSession::remove(const std::string& dn) {
    return code_of(library_->ldap_delete_s(connection_, chars(dn)));
}

std::string LdapSession::error_text(ldap_code code) const {
    const char* const text = available() ? library_->ldap_err2string(to_underlying(code)) : nullptr;
    return text != nullptr ? text : "";
}

std::optional<std::string> LdapSession::server_error_text() const {
    char* text = nullptr;
    if (connection_ == nullptr ||
        library_->ldap_get_option(connection_, LDAP_OPT_SERVER_ERROR, &text) != LDAP_SUCCESS) {
        return std::nullopt;
    }
    return take_text(text);
}

std::optional<std::string> LdapSession::take_text(char* text) const {
    if (text == nullptr) return std::nullopt;
    std::string copy = text;
    library_->ldap_memfree(text);
    return copy;
}

}  // namespace qv

/*
 * Checks a client's Kerberos ticket with functions taken from gssapi64.dll at run time, so that a
 * server without the library still starts and only refuses such logins. A client first asks for
 * the principal, which answer_server_string gives from the settings; its login then brings the
 * ticket to accept_kerberos_ticket, which puts the library's token into the reply.
 */
#include "kerberos.h"

#include <windows.h>

#include <cstdio>

namespace qv::test {
namespace {

const Status no_principal{-1070, "28000", "This server takes no Kerberos login"};

using OM_uint32 = uint32_t;

// Passed to the library as it is, so the order and types of the fields must match GSS-API's own
// buffer.
struct gss_buffer_desc {
    size_t length = 0;
    void* value = nullptr;
};

// Only the library looks into these.
using gss_handle = void*;

struct Gss {
    OM_uint32 (*gss_accept_sec_context)(OM_uint32* minor, gss_handle* context, gss_handle credential,
                                        gss_buffer_desc* input, gss_handle bindings, gss_handle* source,
                                        gss_handle* mechanism, gss_buffer_desc* output, OM_uint32* flags,
                                        OM_uint32* seconds, gss_handle* delegated);
    OM_uint32 (*gss_release_buffer)(OM_uint32* minor, gss_buffer_desc* buffer);
    OM_uint32 (*gss_delete_sec_context)(OM_uint32* minor, gss_handle* context, gss_buffer_desc* output);
};

template <class Entry>
bool bind(HMODULE module, Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return entry != nullptr;
}

const Gss* gss() {
    // Tried once; a failure is kept as well, and later calls get null without another attempt.
    static const std::optional<Gss> loaded = []() -> std::optional<Gss> {
        HMODULE module = LoadLibraryA("gssapi64.dll");
        Gss entries{};
        if (module == nullptr || !bind(module, entries.gss_accept_sec_context, "gss_accept_sec_context") ||
            !bind(module, entries.gss_release_buffer, "gss_release_buffer") ||
            !bind(module, entries.gss_delete_sec_context, "gss_delete_sec_context")) {
            std::fprintf(stderr, "No GSS-API library: %lu\n", GetLastError());
            return std::nullopt;
        }
        return entries;
    }();
    return loaded ? &*loaded : nullptr;
}

// A login has one round: when the library wants another token from the client, it returns a value
// other than 0, and the ticket counts as refused.
constexpr OM_uint32 complete = 0;

}  // namespace

Items answer_server_string(const Server& server, Request& request) {
    request.take();
    const std::optional<std::string>& principal = server.settings.kerberos_principal;
    if (!principal) return Items{}.status(no_principal);
    return Items{}.item(value_tag::string, *principal).end().success();
}

bool accept_kerberos_ticket(Request& request, Items& reply) {
    request.take();
    Item ticket = request.take();
    const Gss* library = gss();
    if (library == nullptr || ticket.tag != request::security_token) return false;

    OM_uint32 minor = 0;
    gss_handle context = nullptr;
    // Points into ticket, which therefore has to outlive the call.
    gss_buffer_desc input{ticket.data.size(), ticket.data.data()};
    gss_buffer_desc output;
    // Without a credential the library takes its default one, from the default keytab. The null
    // context asks for a new one.
    const OM_uint32 major = library->gss_accept_sec_context(&minor, &context, nullptr, &input, nullptr, nullptr,
                                                            nullptr, &output, nullptr, nullptr, nullptr);
    // A token can come with a refusal too. Its memory is the library's, so it goes back there once
    // the reply has been given the token.
    if (output.value != nullptr) {
        reply.item(request::security_token, {static_cast<const char*>(output.value), output.length});
        library->gss_release_buffer(&minor, &output);
    }
    if (context != nullptr) library->gss_delete_sec_context(&minor, &context, nullptr);
    if (major != complete) std::fprintf(stderr, "The Kerberos ticket is refused: %x %x\n", major, minor);
    return major == complete;
}

}  // namespace qv::test

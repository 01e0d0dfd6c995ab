// The login with a Kerberos ticket, in which the server must prove its identity too.
#include <array>

#include "connect/login_steps.h"
#include "parameters/conn_parms.h"
#include "request/client_state.h"
#include "request/frame.h"
#include "request/server_requests.h"
#include "security/login/kerberos.h"

namespace qv {
namespace {

constexpr size_t principal_size = 512;

// Only versions within major 2 can predate Kerberos: 2.9 gives true, 2.10 gives false, and a
// different major version gives false whatever its minor.
bool predates_kerberos(const a_protocol_version& protocol) {
    constexpr a_protocol_version first_with_kerberos{.major = 2, .minor = 10};
    return protocol.major == first_with_kerberos.major && protocol < first_with_kerberos;
}

// Carries one Kerberos dialogue from the first token to the verdict. The context produces the
// tokens to send and consumes those received, while item_ hands the last item read from one step
// to the next. Login and context are held by reference and must outlive the object.
class KerberosExchange {
public:
    KerberosExchange(const a_login& login, KrbContext& context)
        : login_{login}, connection_{login.connection}, status_{login.status}, context_{context} {}

    [[nodiscard]] worker_result run() {
        worker_result result = exchange_tokens();
        if (result == worker_result::ok) result = read_verdict();

        // Whoever grants a login without having proved to be the server is not believed.
        if (in_step(result) && !established_) result = record_error(status_, sqlcode::kerberos_login_failed);
        return i_cs_FinishReply(connection_, status_, result);
    }

private:
    // Leaves the last item of the server in `item_`.
    [[nodiscard]] worker_result exchange_tokens() {
        ItemWriter out{connection_, status_};
        // Written once, before the loop, so the login string and connection number accompany only
        // the first token; later rounds add a token alone.
        put_login_request(out, login_);
        for (;;) {
            worker_result result = put_token(out, context_.token()).send();
            if (result == worker_result::ok) result = i_cs_ReceiveItem(connection_, status_, item_);
            // An item that is no token is the start of the verdict. It stays in item_ for
            // read_verdict().
            if (result != worker_result::ok || !at_token()) return result;

            result = read_token(login_, item_, [this](Bytes token) {
                // A token that the context rejects is not reported as an error here. established_
                // becomes false, and run() then turns even a granted login into
                // kerberos_login_failed.
                established_ = context_.accept(token) && !context_.continue_needed();
                return worker_result::ok;
            });
            if (result != worker_result::ok || !context_.continue_needed()) return result;
        }
    }

    [[nodiscard]] worker_result read_verdict() {
        // Without this check, a reply that ends right after the last token would lead to waiting
        // for an item that is not coming.
        if (SQLPresReplyDone(connection_.stream()) == reply_state::yes) {
            return record_error(status_, sqlcode::kerberos_login_failed);
        }
        // If the dialogue ended on a token, that token is used up and the verdict starts with the
        // next item. Otherwise item_ already holds the verdict's first item, and receiving again
        // would skip it.
        const worker_result received = at_token() ? i_cs_ReceiveItem(connection_, status_, item_) : worker_result::ok;
        return received == worker_result::ok ? read_login_verdict(login_, item_) : received;
    }

    [[nodiscard]] bool at_token() const { return item_.tag == item_tag::security_token; }

    const a_login& login_;
    c_client_connection& connection_;
    a_request_status& status_;
    KrbContext& context_;
    bool established_ = false;
    a_item item_;
};

worker_result i_cs_KerberosLoginRequest(const a_login& login, const KrbLog& log, std::string_view principal) {
    const std::unique_ptr<KrbContext> context = krb_start(log, principal);
    // Checked before anything of the login is sent, so a client that cannot produce a first token
    // fails without a login round trip.
    if (!context || context->token().empty()) return record_error(login.status, sqlcode::kerberos_login_failed);
    return KerberosExchange{login, *context}.run();
}

}  // namespace

worker_result i_cs_KerberosLogin(const a_login& login, const a_conn_parm_set& parms) {
    c_client_connection& connection = login.connection;
    // Tested first, so that an older server is not asked for its principal.
    if (predates_kerberos(connection.protocol)) return record_error(login.status, sqlcode::kerberos_unavailable);

    std::array<char, principal_size> principal{};
    const worker_result asked =
        i_cs_GetServerString(connection, login.status, server_string::kerberos_principal, principal);
    if (!succeeded(asked)) return asked;

    const KrbLog log{connection.client.messages,
                     [&connection](std::string_view text) { debug_log_write(connection.log.get(), text); }};
    if (!krb_load(conn_parm_get_non_bool(parms, conn_keyword::Kerberos), log)) {
        // krb_unload() is paired with a successful load only, so this exit does not call it.
        return record_error(login.status, sqlcode::kerberos_unavailable);
    }
    // The context is created and destroyed inside this call, so it is gone before the library that
    // it depends on is unloaded.
    const worker_result result = i_cs_KerberosLoginRequest(login, log, principal.data());
    krb_unload();
    return result;
}

}  // namespace qv

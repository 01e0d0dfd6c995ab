/*
 * Builds one proposal from the connection parameters and the client's locale, sends it in a single
 * exchange, and turns the server's reply into settings of the connection and its stream. The
 * reply's status is judged before anything else in it is put in force, and liveness starts only
 * once encryption is running. The proposal is fixed at construction, so each later step can
 * compare the answer with what was asked. Failing steps record their error in the caller's status
 * and end the sequence; tolerated differences of charset or language are recorded there too, but
 * the sequence goes on.
 */
#include "connect/terms.h"

#include <algorithm>
#include <string>

#include "connect/connect_errors.h"
#include "parameters/conn_parms.h"
#include "streams/streams.h"
#include "utils/etc/charset.h"
#include "utils/etc/language.h"
#include "utils/message_ids.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

using enum conn_keyword;

// The protocol versions that introduced each behaviour.
constexpr uint16_t minor_with_charset_verdict = 2;
// Like the charset constant above, this is compared with the reply's minor number alone; the next
// two are compared as whole protocol versions.
constexpr uint16_t minor_with_tls = 6;
constexpr a_protocol_version protocol_with_server_version{.major = 2, .minor = 6};
constexpr a_protocol_version protocol_with_long_names{.major = 2, .minor = 10};
constexpr uint8_t first_server_with_our_ecc = 10;

// A liveness time-out in the reply that leaves the stream's own setting as it is.
constexpr int16_t liveness_unchanged = -1;

// One below the size of each field. A name that is 3 characters longer than the first limit puts
// those 3 into the continuation.
constexpr size_t max_language_start = AppConnect::language_size - 1;
constexpr size_t max_language_continuation = AppConnect::language_continuation_size - 1;

a_protocol_version protocol_of(const AppConnect& record) {
    return {.major = record.protocol_major, .minor = record.protocol_minor};
}

// Nothing when the parameter leaves the choice to this computer's locale.
std::optional<std::string_view> chosen_name(const a_conn_parm_set& parms, conn_keyword keyword) {
    const std::optional<std::string_view> name = conn_parm_get(parms, keyword);
    // "Local" and "LOCAL" count as no choice, just as a missing parameter does, so callers can
    // supply the local name with value_or.
    return name && !equal_ignoring_case(*name, "local") ? name : std::nullopt;
}

// The name by which servers before protocol 2.10 know a charset.
std::string_view short_label(const CharsetInfo& charset) {
    // The short name wins. Without one, a charset that has the alias GB18030 goes out as cp936,
    // and any other under its primary name.
    if (!charset.names.short_name.empty()) return charset.names.short_name;
    return charset_has_alias(charset, "GB18030") ? "cp936" : charset.names.primary;
}

// The charset is sent in two forms because the server's protocol is not known until it replies. A
// charset chosen by the caller goes into both, and only the label is cut to its field's size.
void propose_locale(AppConnect& record, const a_open_context& context) {
    const CharsetInfo& local_charset = context.client.charset();
    const std::optional<std::string_view> charset = chosen_name(context.parms, Charset);
    record.charset_label = charset.value_or(short_label(local_charset)).substr(0, AppConnect::charset_label_size - 1);
    record.charset_name = charset.value_or(local_charset.names.primary);

    const std::string_view language = chosen_name(context.parms, Language).value_or(context.client.language().name);
    record.language = language.substr(0, max_language_start);
    // Starts where the first part ended. A name that fitted completely gives a start position
    // equal to its length, for which substr returns an empty string instead of throwing.
    record.language_continuation = language.substr(record.language.size(), max_language_continuation);
}

int16_t proposed_liveness(const a_conn_parm_set& parms) {
    const int32_t seconds = conn_parm_get_num(parms, LivenessTimeout);
    const auto shortest = static_cast<int32_t>(conn_keyword_row(LivenessTimeout).rules.minimum);
    // Only positive values are raised to the minimum: if that were 30, then 5 would become 30,
    // while 0 and negative values pass through unchanged.
    return static_cast<int16_t>(seconds > 0 ? std::max(seconds, shortest) : seconds);
}

AppConnect propose(const a_open_context& context, encryption_type encryption) {
    const a_conn_parm_set& parms = context.parms;
    const auto packet_size = static_cast<uint16_t>(conn_parm_get_num(parms, CommBufferSize));
    const bool compress = conn_parm_get_bool(parms, Compress);

    // A client kind that has no counterpart in the stream protocol is announced as embedded SQL,
    // so this lookup cannot make the proposal fail.
    AppConnect record{.client_kind = client_kind_of(context.client.kind).value_or(strm_client_kind::embedded_sql),
                      .liveness_timeout = proposed_liveness(parms),
                      .encryption = encryption,
                      .packet_size = packet_size != 0 ? packet_size : default_packet_size,
                      .compression_threshold = static_cast<uint16_t>(conn_parm_get_num(parms, CompressionThreshold)),
                      .idle_timeout = static_cast<uint16_t>(conn_parm_get_num(parms, IdleTimeout))};
    // The default is sent as an ordinary size, so this flag is what tells it apart from the same
    // size requested explicitly.
    record.flags.set(app_connect_flag::packet_size_defaulted, packet_size == 0);
    // Three cases: Compress switched on sets both flags, switched off sets neither, and left out
    // still allows compression, so that the server may choose it.
    record.flags.set(app_connect_flag::compression_allowed, compress || !conn_parm_is_set(parms, Compress));
    record.flags.set(app_connect_flag::compression, compress);
    record.flags.set(app_connect_flag::dedicated_task, conn_parm_get_bool(parms, DedicatedTask));
    propose_locale(record, context);
    return record;
}

// One proposal and the server's answer to it. A step that returns false has recorded why.
class Negotiation {
public:
    Negotiation(c_client_connection& connection, const a_open_context& context, c_encryption_spec encryption,
                a_request_status& status)
        : connection_{connection},
          log_{context.log},
          status_{status},
          encryption_{std::move(encryption)},
          proposal_{propose(context, encryption_.type)} {}

    // The order is binding. exchange() fills the reply that everything after it reads, and
    // judge_status() stops a refused connection before any of its terms are adopted. The language
    // check can precede adopt_versions() because it takes the protocol from the reply, not from
    // the connection.
    [[nodiscard]] bool run() {
        if (!exchange() || !judge_status()) return false;
        if (languages_differ()) {
            record_with_arguments(status_, sqlcode::language_unsupported, {proposal_.language, server_language()});
        }
        adopt_versions();
        if (connection_.own_messages) connection_.own_messages->set_client_charset(charset_by_name(server_charset()));

        // A reply of -1 keeps the stream's setting and starts nothing here, 0 is stored but starts
        // nothing, and any other value is stored and started below.
        const int16_t liveness = reply_.liveness_timeout;
        if (liveness != liveness_unchanged) StrmSetLivenessTimeout(connection_.stream(), liveness);
        if (!agree_encryption() || !start_encryption()) return false;
        // Waits until the encryption is in force, so a failure there returns before liveness has
        // been started.
        if (liveness != 0 && liveness != liveness_unchanged) StrmStartLiveness(connection_.stream());
        if (reply_.flags.has(app_connect_flag::compression)) log_.write(msg::compression_enabled);
        return true;
    }

private:
    bool fail(sqlcode code) {
        request_status_set_error(status_, code);
        return false;
    }

    bool fail_because(msg reason) {
        record_with_reason(status_, sqlcode::connection_failed, reason);
        return false;
    }

    // The exact result goes to the debug log only. The caller's status gets one of two reasons,
    // depending on whether compression was what failed.
    bool exchange() {
        const app_connect_result result = StrmSendAppConnect(connection_.stream(), proposal_, reply_);
        if (result == app_connect_result::ok) return true;
        debug_log_text(&log_,
                       msg_text(connection_.client.messages, msg::operation_failed, "ApplicationConnect", result));
        return fail_because(result == app_connect_result::compression_failed ? msg::compression_start_failed
                                                                             : msg::link_connect_failed);
    }

    // Reads the reply itself, so it gives the right answer even before adopt_versions() has set
    // the connection's protocol.
    [[nodiscard]] bool has_long_names() const { return protocol_of(reply_) >= protocol_with_long_names; }

    [[nodiscard]] const std::string& server_charset() const {
        return has_long_names() ? reply_.charset_name : reply_.charset_label;
    }

    [[nodiscard]] std::string server_language() const {
        // The two parts are the counterpart of the split made in propose_locale(). For a protocol
        // before 2.10 the continuation is ignored.
        return has_long_names() ? reply_.language + reply_.language_continuation : reply_.language;
    }

    // A language that we do not know matches nothing, not even itself.
    [[nodiscard]] bool languages_differ() const {
        // With no language proposed there is nothing to disagree about, so no warning arises.
        if (proposal_.language.empty()) return false;
        const LanguageInfo* const proposed = language_by_name(proposal_.language);
        // Compares table entries and not text, so two names that lead to the same entry agree.
        // Without the null test, two unknown names would both give null and pass for equal.
        return proposed == nullptr || proposed != language_by_name(server_language());
    }

    bool judge_status() {
        switch (reply_.status) {
            case app_connect_status::protocol_mismatch: return fail(sqlcode::protocol_mismatch);
            case app_connect_status::charset_not_accepted: return do_without_charset();
            case app_connect_status::failed: return fail_because(msg::link_connect_failed);
            case app_connect_status::refused: return fail(sqlcode::connection_refused);
            // Any status not listed, success included, lets the negotiation go on.
            default: return true;
        }
    }

    // The server's own charset will do unless the caller insisted on one.
    bool do_without_charset() {
        const std::string& label = proposal_.charset_label;
        // This test comes first, so with minor 0 or 1 the connection goes on even if the caller
        // gave a charset; the difference is recorded unless the label is "unspecified".
        if (reply_.protocol_minor < minor_with_charset_verdict) {
            if (!equal_ignoring_case(label, "unspecified")) {
                record_with_arguments(status_, sqlcode::charset_differs, {label, "database character set"});
            }
        } else if (connection_.flags.has(connection_flag::charset_given)) {
            record_with_arguments(status_, sqlcode::charset_refused, {label});
            return false;
        } else if (languages_differ()) {
            // One record covers both differences, with the server's language as its third
            // argument.
            record_with_arguments(status_, sqlcode::locale_unsupported, {label, proposal_.language, server_language()});
        } else {
            record_with_arguments(status_, sqlcode::charset_unsupported, {label, server_charset()});
        }
        return true;
    }

    void adopt_versions() {
        const auto [major, minor, third, build] = reply_.version;
        connection_.protocol = protocol_of(reply_);
        connection_.server_version = {.major = major, .minor = minor, .third = third, .build = build};
        // The versions are stored for every server, but logged only from protocol 2.6 on.
        if (connection_.protocol >= protocol_with_server_version) {
            log_.write(msg::server_version, major, minor, third, build);
        }
    }

    // A server may add scrambling that was not asked for. One that predates TLS decides alone, so it cannot be asked
    // for TLS.
    bool agree_encryption() {
        const encryption_type asked = proposal_.encryption;
        const encryption_type answered = reply_.encryption;
        // With minor 5, any answer is accepted as long as TLS was not asked for. With minor 6,
        // simple in answer to none is accepted, but none in answer to simple is a mismatch.
        const bool agreed =
            reply_.protocol_minor < minor_with_tls
                ? !uses_tls(asked)
                : answered == asked || (asked == encryption_type::none && answered == encryption_type::simple);
        if (!agreed) return fail_because(msg::encryption_mismatch);
        // start_encryption() hands this specification to the stream, so it must carry the type
        // that the server answered, not the one proposed.
        encryption_.type = answered;
        return true;
    }

    bool start_encryption() {
        // The stream needs the specification before TLS can start from it. Both steps run for
        // every encryption type, and a failure of either gives the same error code.
        if (!StrmSetEncryption(connection_.stream(), encryption_)) return fail(sqlcode::encryption_failed);
        if (StrmStartTls(connection_.stream())) return true;
        // Only adds a hint to the log for servers with a major version below 10; the error
        // returned stays the same.
        if (encryption_.type == encryption_type::ecc_tls && reply_.version.major < first_server_with_our_ecc) {
            log_.write(msg::ecc_tls_old_server);
        }
        return fail(sqlcode::encryption_failed);
    }

    c_client_connection& connection_;
    const DebugLogClient& log_;
    a_request_status& status_;
    // Must stay declared before proposal_: members are initialised in this order, and the proposal
    // reads the type from here after the constructor's parameter has been moved from.
    c_encryption_spec encryption_;
    const AppConnect proposal_;
    AppConnect reply_;
};

}  // namespace

bool agree_terms(c_client_connection& connection, const a_open_context& context, c_encryption_spec encryption,
                 a_request_status& status) {
    // Has to be set before run(), because do_without_charset() reads it to decide between a
    // refusal and a warning.
    connection.flags.set(connection_flag::charset_given, conn_parm_is_set(context.parms, Charset));
    return Negotiation{connection, context, std::move(encryption), status}.run();
}

}  // namespace qv

// Kerberos through a GSS-API library.
#include <algorithm>
#include <array>

#include "security/login/gss_api.h"
#include "security/login/kerberos_mechanism.h"
#include "utils/memory.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

// A library without these is no GSS-API library, although a client calls none of them.
constexpr std::array unused_entries{"gss_accept_sec_context", "gss_acquire_cred", "gss_display_name",
                                    "gss_release_cred"};

// Tried in this order; the first one exported wins.
constexpr std::array name_type_variables{"GSS_C_NT_USER_NAME", "gss_nt_user_name", "gss_nt_krb5_name"};

struct GssLibrary {
    GssEntries entries;
    gss_OID principal_name_type;
    CriticalSection& lock;
};

struct GssStatus {
    OM_uint32 major = GSS_S_COMPLETE;
    OM_uint32 minor = 0;
};

// A buffer for the library to fill.
class GssOutput : public gss_buffer_desc {
public:
    explicit GssOutput(const GssEntries& gss) : gss_{gss} {}
    GssOutput(const GssOutput&) = delete;
    GssOutput& operator=(const GssOutput&) = delete;
    // The library filled the buffer, so the library must free it. The minor status is dropped, as
    // a destructor has nobody to report it to.
    ~GssOutput() {
        OM_uint32 minor = 0;
        if (value != nullptr) gss_.gss_release_buffer(&minor, this);
    }

    // Empty for a null value, whatever the length says.
    [[nodiscard]] Bytes bytes() const { return {static_cast<const uint8_t*>(value), value != nullptr ? length : 0}; }

private:
    const GssEntries& gss_;
};

class GssContext final : public KrbContext {
public:
    GssContext(const GssLibrary& library, const KrbLog& log, std::string_view principal)
        : KrbContext{log, principal}, library_{library}, gss_{library.entries} {}

    // Either handle may still be null: a failed import, for instance, leaves no context. The
    // release calls enter the library too, hence the lock.
    ~GssContext() override {
        const Locked guard{library_.lock};
        OM_uint32 minor = 0;
        if (context_ != nullptr) gss_.gss_delete_sec_context(&minor, &context_, nullptr);
        if (target_ != nullptr) gss_.gss_release_name(&minor, &target_);
    }

    bool start() override {
        const Locked guard{library_.lock};
        const GssStatus imported = import_target();
        if (imported.major != GSS_S_COMPLETE) return fail("gss_import_name", imported);
        const GssStatus status = step({});
        // step() has stored the outcome, so continue_needed() speaks for this call; GSS_S_COMPLETE
        // also ends up in fail() and is logged.
        return continue_needed() || fail("gss_init_sec_context (1)", status);
    }

    bool accept(Bytes server_token) override {
        const Locked guard{library_.lock};
        const GssStatus status = step(server_token);
        // Both statuses are good: one completes the context, the other asks for a further server
        // token.
        return status.major == GSS_S_COMPLETE || continue_needed() || fail("gss_init_sec_context (2)", status);
    }

private:
    // The terminator counts as part of the name.
    GssStatus import_target() {
        // The C structure wants a pointer to non-const; size() leaves out the terminator that
        // c_str() guarantees, hence the + 1.
        gss_buffer_desc name{principal_.size() + 1, const_cast<char*>(principal_.c_str())};
        GssStatus status;
        status.major = gss_.gss_import_name(&status.minor, &name, library_.principal_name_type, &target_);
        return status;
    }

    // Makes one call of the exchange. The library creates the context at the first call, when
    // context_ is null and the input empty, and goes on with it at later ones.
    GssStatus step(Bytes server_token) {
        gss_buffer_desc input{server_token.size(), const_cast<uint8_t*>(server_token.data())};
        GssOutput output{gss_};
        GssStatus status;
        // Null and 0 ask for the default credential, mechanism and lifetime.
        status.major = gss_.gss_init_sec_context(&status.minor, nullptr, &context_, target_, nullptr,
                                                 GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG, 0, nullptr, &input, nullptr,
                                                 &output, nullptr, nullptr);
        // Copies the token before `output` releases its buffer. This runs after a failure too,
        // which clears continue_needed().
        set_outcome(output.bytes(), status.major == GSS_S_CONTINUE_NEEDED);
        return status;
    }

    [[nodiscard]] bool fail(std::string_view call, GssStatus status) const {
        log_texts(call, status.major, GSS_C_GSS_CODE);
        log_texts(call, status.minor, GSS_C_MECH_CODE);
        return false;
    }

    // A status can have several texts. The library keeps its place in next_text, which starts at 0
    // and is 0 again after the last one.
    void log_texts(std::string_view call, OM_uint32 status, int status_type) const {
        OM_uint32 next_text = 0;
        do {
            OM_uint32 minor = 0;
            GssOutput text{gss_};
            gss_.gss_display_status(&minor, status, status_type, nullptr, &next_text, &text);
            // Also ends the loop if the call yields no text but leaves next_text set.
            if (text.bytes().empty()) return;
            log_.write(msg::kerberos_call_failed, call, terminated_text_of(text.bytes()));
        } while (next_text != 0);
    }

    // Refers into the GssMechanism, which therefore has to outlive its contexts.
    const GssLibrary& library_;
    const GssEntries& gss_;
    gss_name_t target_ = nullptr;
    gss_ctx_id_t context_ = nullptr;
};

class GssMechanism final : public KrbMechanism {
public:
    explicit GssMechanism(const GssLibrary& library) : library_{library} {}

    [[nodiscard]] std::unique_ptr<KrbContext> create_context(const KrbLog& log,
                                                             std::string_view principal) const override {
        return try_new<GssContext>(library_, log, principal);
    }

private:
    const GssLibrary library_;
};

// Stops at the first missing entry, and `entries` is then only partly filled. The unused entries
// are looked up, but their addresses are not kept.
bool find_entries(GssEntries& entries, const DynamicLibrary& library) {
// Uses the member's name as the export's name, so the members of GssEntries must be spelled like
// the exports.
#define QV_BIND(name) library.bind(entries.name, #name)
    return QV_BIND(gss_import_name) && QV_BIND(gss_release_name) && QV_BIND(gss_init_sec_context) &&
           QV_BIND(gss_delete_sec_context) && QV_BIND(gss_display_status) && QV_BIND(gss_release_buffer) &&
           std::ranges::all_of(unused_entries,
                               [&](const char* name) { return dll_symbol(library.get(), name) != nullptr; });
#undef QV_BIND
}

// Some libraries hand their name types out through a function; the others export them as variables.
gss_OID krb_name_type(const DynamicLibrary& library, const char* name) {
    // If this function exists, its answer is final, even a null one.
    if (gss_OID(*look_up)(const char*) = nullptr; library.bind(look_up, "csfgss_pPtr")) return look_up(name);
    for (const char* variable_name : name_type_variables) {
        // The export is a variable that holds the type, so its address is bound and then read.
        // `name` plays no part here.
        if (gss_OID* variable = nullptr; library.bind(variable, variable_name)) return *variable;
    }
    return nullptr;
}

}  // namespace

// The user name type must exist but is not kept; names are imported with the principal name type.
// The mechanism holds bare addresses, so the caller must keep the library loaded for as long as it
// lives.
std::unique_ptr<KrbMechanism> krb_bind_gss(const DynamicLibrary& library, CriticalSection& lock) {
    GssEntries entries{};
    if (!find_entries(entries, library) || krb_name_type(library, "GSS_KRB5_NT_USER_NAME") == nullptr) return nullptr;
    const gss_OID principal_name_type = krb_name_type(library, "GSS_KRB5_NT_PRINCIPAL_NAME");
    if (principal_name_type == nullptr) return nullptr;
    return std::make_unique<GssMechanism>(GssLibrary{entries, principal_name_type, lock});
}

}  // namespace qv

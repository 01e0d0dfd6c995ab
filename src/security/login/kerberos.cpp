/*
 * Keeps one loaded mechanism with a count of its users, and starts login contexts from it.
 * krb_load must succeed before krb_start can return a context, and that use has to last until the
 * context is gone, since krb_unload deletes the mechanism with the last use. krb_load_lock guards
 * the pointer and the count.
 */
#include "security/login/kerberos.h"

#include "security/login/kerberos_mechanism.h"
#include "utils/message_ids.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

constexpr std::string_view default_gss_library = "gssapi64.dll";
constexpr std::string_view sspi_name = "SSPI";
constexpr std::string_view sspi_library = "secur32.dll";

// Members are destroyed in reverse order, so the mechanism goes before the library it calls.
struct LoadedMechanism {
    DynamicLibrary library;
    std::unique_ptr<KrbMechanism> mechanism;
    uint32_t users = 0;
};

CriticalSection krb_load_lock;

// Not an owner that would free it when the DLL is unloaded, where no other library may be freed.
LoadedMechanism* loaded = nullptr;

LoadedMechanism* load_mechanism(std::string_view name, const KrbLog& log) {
    const bool sspi = equal_ignoring_case(name, sspi_name);
    const std::string file{sspi ? sspi_library : name};
    DynamicLibrary library = dll_load(file.c_str());
    if (!library) {
        log.write(msg::kerberos_library_missing, file);
        return nullptr;
    }
    // The GSS contexts take the same lock around their library calls.
    std::unique_ptr<KrbMechanism> mechanism = sspi ? krb_bind_sspi(library) : krb_bind_gss(library, krb_load_lock);
    if (!mechanism) {
        log.write(msg::kerberos_library_incomplete, file);
        return nullptr;
    }
    log.write(msg::kerberos_library_loaded, sspi ? sspi_name : "GSS-API", file);
    return new LoadedMechanism{std::move(library), std::move(mechanism)};
}

}  // namespace

bool krb_load(std::optional<std::string_view> library_name, const KrbLog& log) {
    const Locked guard{krb_load_lock};
    // After a failure the pointer stays null, so the next call tries again.
    if (loaded == nullptr) loaded = load_mechanism(library_name.value_or(default_gss_library), log);
    if (loaded == nullptr) return false;
    ++loaded->users;
    return true;
}

void krb_unload() {
    const Locked guard{krb_load_lock};
    // The pointer is cleared as well, so that a later krb_load starts afresh.
    if (loaded != nullptr && --loaded->users == 0) delete std::exchange(loaded, nullptr);
}

std::unique_ptr<KrbContext> krb_start(const KrbLog& log, std::string_view principal) {
    // Without a principal there is no ticket to ask for: the mechanism is not called and nothing is logged.
    if (principal.empty()) return nullptr;
    Locked guard{krb_load_lock};
    std::unique_ptr<KrbContext> context =
        loaded != nullptr ? loaded->mechanism->create_context(log, principal) : nullptr;
    // start() runs without this guard; a GSS context takes the lock itself.
    guard.release();
    return context && context->start() ? std::move(context) : nullptr;
}

}  // namespace qv

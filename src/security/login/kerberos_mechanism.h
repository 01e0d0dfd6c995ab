// The two ways to Kerberos tokens.
#pragma once

#include <memory>
#include <string_view>

#include "security/login/kerberos.h"
#include "utils/os/library.h"
#include "utils/os/lock.h"

namespace qv {

// The entries of a loaded library, which outlives this object and its contexts.
class KrbMechanism {
public:
    virtual ~KrbMechanism() = default;

    // Not yet started. Null when memory is exhausted.
    [[nodiscard]] virtual std::unique_ptr<KrbContext> create_context(const KrbLog& log,
                                                                     std::string_view principal) const = 0;
};

// These are null when the library lacks something. A GSS-API library is only ever called under the lock.
[[nodiscard]] std::unique_ptr<KrbMechanism> krb_bind_gss(const DynamicLibrary& library, CriticalSection& lock);
[[nodiscard]] std::unique_ptr<KrbMechanism> krb_bind_sspi(const DynamicLibrary& library);

}  // namespace qv

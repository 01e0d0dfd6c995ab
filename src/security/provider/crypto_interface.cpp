#include "security/provider/crypto_interface.h"

#include "security/provider/crypto_library.h"

namespace qv {

crypto_result CryptoInterface::acquire() {
    if (users_ == 0) bound_ = library_.loaded() && bind();
    if (!bound_) return crypto_result::not_bound;
    ++users_;
    return crypto_result::ok;
}

void CryptoInterface::release() {
    if (users_ == 0 || --users_ != 0) return;
    bound_ = false;
    unbind();
}

uint8_t CryptoInterface::fips_mode() const {
    return library_.kind() == provider_kind::rsa_tls_fips ? 1 : 0;
}

}  // namespace qv

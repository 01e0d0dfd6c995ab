#include "streams/transport_connection.h"

#include <utility>

namespace qv {

// The call is counted before the owner is read, so whoever clears the owner and then sees no call can be sure that
// none will reach it.
c_strm_conn::OwnerCall::OwnerCall(const c_strm_conn& connection) : connection_{connection} {
    ++connection.owner_calls_;
    owner_ = connection.owner_;
}

c_strm_conn::OwnerCall::~OwnerCall() {
    --connection_.owner_calls_;
}

c_strm_conn::c_strm_conn(c_strm_buffer_pool& pool, TransportAddress peer_address)
    : peer_address_{std::move(peer_address)}, pool_{&pool} {}

c_strm_conn::~c_strm_conn() = default;

void c_strm_conn::set_encryption(const c_encryption_spec& spec) {
    encryption_ = spec;
    tls_on_ = uses_tls(spec.type);
}

}  // namespace qv

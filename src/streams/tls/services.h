#pragma once

#include "qvtls.h"

namespace qv {

// What a TLS provider may ask of us. The context of a send is a c_strm_conn.
extern const qv_tls_services tls_os_services;

}  // namespace qv

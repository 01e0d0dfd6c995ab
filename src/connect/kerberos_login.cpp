#include "connect/login_steps.h"

namespace qv {

worker_result i_cs_KerberosLogin(const a_login& login, const a_conn_parm_set& /*parms*/) {
    return record_error(login.status, sqlcode::kerberos_unavailable);
}

}  // namespace qv

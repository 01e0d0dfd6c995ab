#include "connect/login_steps.h"

namespace qv {

worker_result i_cs_IntegratedLogin(const a_login& login, bool& /*done*/) {
    return record_error(login.status, sqlcode::integrated_login_failed);
}

}  // namespace qv

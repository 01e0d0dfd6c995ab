/*
 * Reduces two steps' results to one; the rules are tried in order and the first match decides.
 */
#include "request/worker_result.h"

#include <initializer_list>

namespace qv {

worker_result i_cs_MergeResult(worker_result first, worker_result second) {
    using enum worker_result;
    if (first == ok || connection_gone(second) || (first == warning && second == error)) return second;
    if (connection_gone(first)) return first;
    // Listed by precedence: cancelled beside protocol_error gives protocol_error, whichever came
    // first.
    for (const worker_result severe : {protocol_error, runtime_failure, cancelled}) {
        if (first == severe || second == severe) return severe;
    }
    return first;
}

}  // namespace qv

// How a request, or one step of it, ended.
#pragma once

#include <cstdint>

namespace qv {

enum class worker_result : uint8_t {
    ok = 0,
    runtime_failure = 1,
    // The connection is unusable, and normally closed already.
    connection_lost = 2,
    protocol_error = 3,
    // The request status holds an error, or a warning. The connection stays usable.
    error = 4,
    warning = 5,
    out_of_memory = 6,
    cancelled = 8,
    // The server broke the request off and the connection is closed.
    interrupted = 9,
    // A connect attempt failed; the request status says why.
    connect_failed = 10,
};

// Success, with or without a warning.
[[nodiscard]] constexpr bool succeeded(worker_result result) {
    return result == worker_result::ok || result == worker_result::warning;
}

// Whatever the server said, it was understood, so the rest of its reply can be read.
[[nodiscard]] constexpr bool in_step(worker_result result) {
    return succeeded(result) || result == worker_result::error;
}

// Nothing more may be sent or read on the connection.
[[nodiscard]] constexpr bool connection_gone(worker_result result) {
    return result == worker_result::connection_lost || result == worker_result::out_of_memory ||
           result == worker_result::interrupted;
}

// The more severe of two results.
[[nodiscard]] worker_result i_cs_MergeResult(worker_result first, worker_result second);

}  // namespace qv

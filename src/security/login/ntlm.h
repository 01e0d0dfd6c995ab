// The client's side of an integrated login: the NTLM tokens that prove the caller's Windows identity.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "utils/bytes.h"
#include "utils/os/library.h"

namespace qv {

class SspiState;

struct NtlmStep {
    uint16_t token_length = 0;
    bool done = false;  // no further token of the server is needed
};

// One login, which loads the security library for itself.
class SspiLogin {
public:
    SspiLogin();
    ~SspiLogin();

    // False when NTLM is not available, or memory is exhausted.
    [[nodiscard]] bool load();

    [[nodiscard]] uint16_t max_token_size() const { return max_token_size_; }

    // After load(): writes the next token into `out`, which has the maximum token size. The first step ignores the
    // server's token. Nothing on failure.
    [[nodiscard]] std::optional<NtlmStep> step(Bytes server_token, MutableBytes out);

private:
    DynamicLibrary library_;
    std::unique_ptr<SspiState> state_;
    uint16_t max_token_size_ = 0;
};

}  // namespace qv

#pragma once

#include <array>
#include <cstdint>

#include "security/builtin/digest_algorithms.h"
#include "utils/bytes.h"

namespace qv {

// The digest of one message, which may be given in pieces of any size.
class Digest {
public:
    static constexpr size_t block_size = sizeof(DigestBlock);

    explicit Digest(const DigestAlgorithm& algorithm) : algorithm_{&algorithm}, chain_{algorithm.initial_chain} {}

    [[nodiscard]] const DigestAlgorithm& algorithm() const { return *algorithm_; }

    void add(Bytes data);

    // Ends the message. `out` has room for the algorithm's length.
    void finish(MutableBytes out);

private:
    [[nodiscard]] bool big_endian() const { return algorithm_->byte_order == std::endian::big; }
    [[nodiscard]] size_t buffered() const { return message_size_ % block_size; }
    void compress_buffer();

    const DigestAlgorithm* algorithm_;
    DigestChain chain_;
    std::array<uint8_t, block_size> buffer_{};
    uint64_t message_size_ = 0;
};

}  // namespace qv

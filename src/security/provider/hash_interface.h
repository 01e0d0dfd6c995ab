#pragma once

#include <cstddef>
#include <cstdint>

#include "security/provider/crypto_interface.h"

namespace qv {

struct HashSession;

enum class hash_algorithm : uint32_t { sha1 = 1, sha256 = 2, md5 = 3 };

// Results are 1 for success. A session of an unknown algorithm can be created, and answers 0 to everything.
struct HashEntries {
    // Null when memory is exhausted.
    HashSession* (*HashCreateSession)(hash_algorithm algorithm) = nullptr;
    void (*HashDestroySession)(HashSession* session) = nullptr;

    // A session serves one message after another.
    int32_t (*HashBeginHash)(HashSession* session) = nullptr;
    int32_t (*HashEndHash)(HashSession* session, uint8_t* digest) = nullptr;
    int32_t (*HashHashBlock)(HashSession* session, const uint8_t* data, size_t length) = nullptr;

    // In bytes. Only SHA-1 tells the length of its block; the others answer 0.
    uint32_t (*HashHashLen)(HashSession* session) = nullptr;
    uint32_t (*HashHashBlockLen)(HashSession* session) = nullptr;

    int32_t (*HashInitDLL)(uint8_t fips) = nullptr;
    void (*HashFiniDLL)() = nullptr;
    uint32_t (*GetDllVersionNumber)() = nullptr;
};

// The digest entry points of the built-in provider.
class HashInterface final : public CryptoInterface {
public:
    explicit HashInterface(const CryptoLibrary& library) : CryptoInterface{library} {}

    const HashEntries* operator->() const { return &entries_; }

private:
    [[nodiscard]] bool bind() override;
    void unbind() override;

    HashEntries entries_;
};

}  // namespace qv

#pragma once

#include <atomic>
#include <cstdint>

namespace qv {

class CryptoLibrary;

enum class crypto_result : uint8_t {
    ok = 1,
    not_found = 2,     // no such kind, or no such file
    not_loadable = 3,  // the system refused the file
    not_bound = 4,     // an entry is missing, or the provider refused to start
};

// One group of a provider's entry points. It is bound while it has users; they come and go under the library's lock.
class CryptoInterface {
public:
    CryptoInterface(const CryptoInterface&) = delete;
    CryptoInterface& operator=(const CryptoInterface&) = delete;

    // Fails unless the library is loaded. A failure needs no release.
    [[nodiscard]] crypto_result acquire();
    void release();

    // The entries may be called only while this holds.
    [[nodiscard]] bool bound() const { return bound_; }

protected:
    explicit CryptoInterface(const CryptoLibrary& library) : library_{library} {}
    ~CryptoInterface() = default;

    // What a provider's initialisation returns for success.
    static constexpr int32_t initialised = 1;

    [[nodiscard]] const CryptoLibrary& library() const { return library_; }

    // The argument of a provider's initialisation.
    [[nodiscard]] uint8_t fips_mode() const;

private:
    [[nodiscard]] virtual bool bind() = 0;
    virtual void unbind() = 0;

    const CryptoLibrary& library_;
    uint32_t users_ = 0;
    std::atomic<bool> bound_ = false;
};

}  // namespace qv

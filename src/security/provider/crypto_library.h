#pragma once

#include <cstdint>
#include <span>

#include "security/provider/crypto_interface.h"
#include "utils/os/library.h"
#include "utils/os/lock.h"

namespace qv {

enum class provider_kind : uint32_t {
    none = 0,
    builtin = 1,
    ecc_tls = 2,
    rsa_tls = 3,
    rsa_tls_fips = 4,  // may be asked for, but has no library
};

// One provider of cryptography, loaded and bound while it has users. Any thread may load and unload it.
class CryptoLibrary {
public:
    // The built-in provider has no file. The interfaces are bound in their order.
    CryptoLibrary(provider_kind kind, const char* file_name, std::span<CryptoInterface* const> interfaces)
        : kind_{kind}, file_name_{file_name}, interfaces_{interfaces} {}

    // Runs when the DLL is unloaded, where no other library may be freed.
    ~CryptoLibrary() { module_.release(); }

    // Each success is matched by one unload; a failure leaves nothing behind.
    [[nodiscard]] crypto_result load();
    void unload();

    [[nodiscard]] provider_kind kind() const { return kind_; }
    [[nodiscard]] const char* file_name() const { return file_name_; }

    // For the interfaces, while they bind.
    [[nodiscard]] bool loaded() const { return loaded_; }
    template <class Function>
    [[nodiscard]] bool get_entry(Function*& entry, const char* name) const {
        return module_.bind(entry, name);
    }

private:
    [[nodiscard]] crypto_result open();
    [[nodiscard]] crypto_result bind();
    void close_unless_bound();

    const provider_kind kind_;
    const char* const file_name_;
    const std::span<CryptoInterface* const> interfaces_;

    CriticalSection lock_;  // guards the rest
    DynamicLibrary module_;
    bool loaded_ = false;
    uint32_t users_ = 0;
};

}  // namespace qv

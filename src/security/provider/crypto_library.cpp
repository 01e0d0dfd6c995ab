#include "security/provider/crypto_library.h"

#include <algorithm>

#include "utils/product_files.h"

namespace qv {
namespace {

void release_all(std::span<CryptoInterface* const> interfaces) {
    for (CryptoInterface* acquired : interfaces) acquired->release();
}

}  // namespace

crypto_result CryptoLibrary::load() {
    const Locked guard{lock_};
    if (users_ == 0) {
        crypto_result result = open();
        if (result == crypto_result::ok) result = bind();
        if (result != crypto_result::ok) {
            close_unless_bound();
            return result;
        }
    }
    ++users_;
    return crypto_result::ok;
}

void CryptoLibrary::unload() {
    const Locked guard{lock_};
    if (users_ == 0 || --users_ != 0) return;
    release_all(interfaces_);
    close_unless_bound();
}

crypto_result CryptoLibrary::open() {
    if (!loaded_ && file_name_ != nullptr) {
        const std::optional<std::string> path = product_file_find(file_name_);
        if (!path) return crypto_result::not_found;
        module_ = dll_load(path->c_str());
        if (!module_) return crypto_result::not_loadable;
    }
    loaded_ = true;
    return crypto_result::ok;
}

crypto_result CryptoLibrary::bind() {
    for (size_t acquired = 0; acquired < interfaces_.size(); ++acquired) {
        if (const crypto_result result = interfaces_[acquired]->acquire(); result != crypto_result::ok) {
            release_all(interfaces_.first(acquired));
            return result;
        }
    }
    return crypto_result::ok;
}

// Whoever acquired an interface directly keeps the provider's code in memory.
void CryptoLibrary::close_unless_bound() {
    if (std::ranges::any_of(interfaces_, &CryptoInterface::bound)) return;
    module_.reset();
    loaded_ = false;
}

}  // namespace qv

#include "utils/os/odbc_config.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "utils/flags.h"
#include "utils/memory.h"
#include "utils/os/library.h"
#include "utils/os/lock.h"

namespace qv {
namespace {

constexpr size_t first_buffer_size = 1024;

// An answer that leaves room for no more than these may have been cut.
constexpr size_t list_terminators = 2;

// Wine's installer answers with nothing where Windows' cuts, so an empty answer is believed only with this much room.
constexpr size_t ample_buffer_size = 64 * first_buffer_size;

class InstallerLibrary final : public OdbcConfig {
public:
    [[nodiscard]] bool load() {
        library_ = dll_load("odbccp32.dll");
        return library_.bind(remove_dsn_, "SQLRemoveDSNFromIni") && library_.bind(write_dsn_, "SQLWriteDSNToIni") &&
               library_.bind(get_string_, "SQLGetPrivateProfileString") &&
               library_.bind(write_string_, "SQLWritePrivateProfileString") &&
               library_.bind(set_mode_, "SQLSetConfigMode") && library_.bind(get_mode_, "SQLGetConfigMode");
    }

    std::optional<std::string> read(const char* section, const char* key, const char* file) const override {
        for (size_t size = first_buffer_size; size <= INT_MAX;) {
            const MemPtr<char[]> buffer = try_alloc_array<char>(size);
            if (!buffer) break;
            const int count = get_string_(section, key, "", buffer.get(), static_cast<int>(size), file);
            const auto length = static_cast<size_t>(std::max(count, 0));

            if (length + list_terminators >= size) {
                size *= 2;
            } else if (length == 0 && size < ample_buffer_size) {
                size = ample_buffer_size;
            } else {
                return key != nullptr ? std::string{buffer.get()} : std::string{buffer.get(), length};
            }
        }
        return std::nullopt;
    }

    bool write(const char* section, const char* key, const char* value, const char* file) const override {
        return write_string_(section, key, value, file) != FALSE;
    }

    bool add_data_source(const char* name, const char* driver) const override {
        return write_dsn_(name, driver) != FALSE;
    }

    bool remove_data_source(const char* name) const override { return remove_dsn_(name) != FALSE; }

    odbc_config_mode mode() const override {
        WORD value = 0;
        get_mode_(&value);
        return static_cast<odbc_config_mode>(value);
    }

    void set_mode(odbc_config_mode value) const override { set_mode_(to_underlying(value)); }

private:
    DynamicLibrary library_;
    BOOL(WINAPI* remove_dsn_)(LPCSTR) = nullptr;
    BOOL(WINAPI* write_dsn_)(LPCSTR, LPCSTR) = nullptr;
    int(WINAPI* get_string_)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR) = nullptr;
    BOOL(WINAPI* write_string_)(LPCSTR, LPCSTR, LPCSTR, LPCSTR) = nullptr;
    BOOL(WINAPI* set_mode_)(WORD) = nullptr;
    BOOL(WINAPI* get_mode_)(WORD*) = nullptr;
};

CriticalSection mode_lock;

// Holds one reference. It is a bare pointer because no library may be freed while this one is being unloaded.
OdbcConfig* process_config = nullptr;
CriticalSection process_config_lock;

Ref<OdbcConfig> exchange_process_config(Ref<OdbcConfig> config) {
    const Locked guard{process_config_lock};
    return Ref<OdbcConfig>::adopt(std::exchange(process_config, config.detach()));
}

}  // namespace

OdbcModeScope::OdbcModeScope(const OdbcConfig& config, odbc_config_mode mode) : config_{config} {
    mode_lock.lock();
    if (mode == odbc_config_mode::both) return;
    saved_ = config.mode();
    config.set_mode(mode);
}

OdbcModeScope::~OdbcModeScope() {
    if (saved_) config_.set_mode(*saved_);
    mode_lock.unlock();
}

bool odbc_config_load() {
    const Ref<OdbcConfig> config = odbc_config_acquire();
    exchange_process_config(config);
    return static_cast<bool>(config);
}

void odbc_config_unload() {
    exchange_process_config(nullptr);
}

Ref<OdbcConfig> odbc_config_acquire() {
    if (const Locked guard{process_config_lock}; process_config != nullptr) return Ref{process_config};

    Ref<InstallerLibrary> library = make_ref<InstallerLibrary>();
    if (!library->load()) return nullptr;
    return library;
}

}  // namespace qv

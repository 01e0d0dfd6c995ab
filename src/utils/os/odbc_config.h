// The ODBC installer library, bound at run time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "utils/ref.h"

namespace qv {

// Which data sources the installer works on.
enum class odbc_config_mode : uint16_t { both = 0, user = 1, system = 2 };

// The loaded installer library, which stays loaded as long as this object lives.
class OdbcConfig : public RefCounted {
public:
    // One value, or for a null key all keys of the section, each followed by a zero byte. Nothing when memory ran out.
    [[nodiscard]] virtual std::optional<std::string> read(const char* section, const char* key,
                                                          const char* file) const = 0;

    // A null value removes the key.
    [[nodiscard]] virtual bool write(const char* section, const char* key, const char* value,
                                     const char* file) const = 0;

    [[nodiscard]] virtual bool add_data_source(const char* name, const char* driver) const = 0;
    [[nodiscard]] virtual bool remove_data_source(const char* name) const = 0;

    // The mode belongs to the whole process; use `OdbcModeScope` to change it.
    [[nodiscard]] virtual odbc_config_mode mode() const = 0;
    virtual void set_mode(odbc_config_mode mode) const = 0;
};

// Keeps the library's other threads away from the installer, and puts a mode in force, until the end of the scope.
// `odbc_config_mode::both` leaves the mode as the application has set it.
class OdbcModeScope {
public:
    OdbcModeScope(const OdbcConfig& config, odbc_config_mode mode);
    OdbcModeScope(const OdbcModeScope&) = delete;
    OdbcModeScope& operator=(const OdbcModeScope&) = delete;
    ~OdbcModeScope();

private:
    const OdbcConfig& config_;
    std::optional<odbc_config_mode> saved_;
};

// Loads the library for the process; false when it or one of its entries is missing.
bool odbc_config_load();

// Undoes `odbc_config_load`. The library goes once nobody holds a reference to it.
void odbc_config_unload();

// The library that `odbc_config_load` loaded, or else one loaded for this reference alone; null when it is missing.
[[nodiscard]] Ref<OdbcConfig> odbc_config_acquire();

}  // namespace qv

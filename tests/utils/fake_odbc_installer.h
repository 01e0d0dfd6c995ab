// Wine's ODBC installer ignores the config mode, reads only the user's data sources and removes only the system's.
// This one behaves as Windows documents it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <string_view>

#include "support/message_boxes.h"
#include "utils/os/odbc_config.h"

namespace qv::test {

class FakeOdbcInstaller {
public:
    using Values = std::map<std::string, std::string>;
    using DataSources = std::map<std::string, Values>;

    static inline DataSources user;
    static inline DataSources system;
    static inline std::map<std::string, std::string> drivers;
    static inline std::atomic<odbc_config_mode> mode = odbc_config_mode::both;

    static inline std::string missing_entry;
    // The data source that cannot be added, or the key that cannot be written.
    static inline std::string refused;
    // Removing reports success and does nothing.
    static inline bool keeps_removed = false;

    // From now on the test program binds to these entries.
    static void install() { replace_import(nullptr, "GetProcAddress", reinterpret_cast<void*>(find_entry)); }

private:
    static DataSources& in_force() { return mode == odbc_config_mode::system ? system : user; }

    static int WINAPI get_string(const char* name, const char* key, const char*, char* out, int size, const char*) {
        Sleep(0);
        std::string answer;
        if (const auto source = in_force().find(name); source != in_force().end()) {
            for (const auto& [stored_key, value] : source->second) {
                if (key == nullptr) answer += stored_key + '\0';
                if (key != nullptr && stored_key == key) answer = value;
            }
        }
        std::fill_n(out, size, '\0');
        return static_cast<int>(answer.copy(out, size - (key == nullptr ? 2 : 1)));
    }

    static BOOL WINAPI write_string(const char* name, const char* key, const char* value, const char*) {
        if (key == refused) return FALSE;
        if (value == nullptr) return in_force()[name].erase(key) != 0;
        in_force()[name][key] = value;
        return TRUE;
    }

    static BOOL WINAPI add(const char* name, const char* driver) {
        if (name == refused) return FALSE;
        drivers[name] = driver;
        return TRUE;
    }

    static BOOL WINAPI remove(const char* name) {
        if (!keeps_removed) in_force().erase(name);
        return TRUE;
    }

    static BOOL WINAPI set_mode(WORD value) {
        mode = static_cast<odbc_config_mode>(value);
        return TRUE;
    }

    static BOOL WINAPI get_mode(WORD* value) {
        *value = static_cast<WORD>(mode.load());
        return TRUE;
    }

    static void* WINAPI find_entry(HMODULE, const char* name) {
        const std::map<std::string_view, void*> entries = {
            {"SQLGetPrivateProfileString", reinterpret_cast<void*>(get_string)},
            {"SQLWritePrivateProfileString", reinterpret_cast<void*>(write_string)},
            {"SQLWriteDSNToIni", reinterpret_cast<void*>(add)},
            {"SQLRemoveDSNFromIni", reinterpret_cast<void*>(remove)},
            {"SQLSetConfigMode", reinterpret_cast<void*>(set_mode)},
            {"SQLGetConfigMode", reinterpret_cast<void*>(get_mode)},
        };
        return entries.contains(name) && name != missing_entry ? entries.at(name) : nullptr;
    }
};

}  // namespace qv::test

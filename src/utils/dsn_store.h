// The ODBC data sources of this machine as a profile store: one section for each data source.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/os/odbc_config.h"
#include "utils/profile_store.h"

namespace qv {

class DsnStore final : public ProfileStore {
public:
    // The store keeps the ODBC installer library loaded while it lives, loading it when nobody else has. With
    // `odbc_config_mode::both` a user data source hides a system one, and the store stays with the kind it first finds.
    explicit DsnStore(std::string_view name = "odbc.ini", odbc_config_mode mode = odbc_config_mode::both);

    // False when the ODBC installer library is not available.
    [[nodiscard]] bool open_rw() override;
    [[nodiscard]] bool open_ro() override;

    // Entries with empty values are left out, and a data source without any other counts as missing.
    [[nodiscard]] std::optional<ProfileSection> get_section(std::string_view name) override;

    // The "Driver" entry names the data source's driver; without one it is the product's own.
    [[nodiscard]] bool put_section(const ProfileSection& section) override;
    [[nodiscard]] std::optional<std::vector<std::string>> section_names() override;
    [[nodiscard]] bool remove_section(std::string_view name) override;
    void close() override {}
    [[nodiscard]] const std::string& path() const override { return name_; }

private:
    std::optional<ProfileSection> dsn_read_entries(const std::string& data_source);
    bool dsn_write(const ProfileSection& section);
    bool dsn_remove(const std::string& data_source);

    std::string name_;
    odbc_config_mode mode_;
    Ref<OdbcConfig> config_;
};

}  // namespace qv

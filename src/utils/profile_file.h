// An ini-style settings file: read whole, read again when it changed on disk, and rewritten whole on every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/os/file.h"
#include "utils/product_files.h"
#include "utils/profile_store.h"

namespace qv {

struct ProfileFileOptions {
    // Search for the file; otherwise its name is its path.
    bool locate = false;
    // The search ends in ODBC's default directory for file data sources.
    bool file_data_source = false;
    // The application-data folder that the search includes, and where a file found nowhere is to be created.
    std::optional<app_data_scope> folder = std::nullopt;
    // A write drops the oldest sections beyond this number; 0 means no limit.
    size_t max_sections = 0;
};

class ProfileFile : public ProfileStore {
public:
    // Settles the path and opens nothing.
    explicit ProfileFile(std::string_view name, const ProfileFileOptions& options = {});

    [[nodiscard]] bool open_rw() override;
    [[nodiscard]] bool open_ro() override;
    [[nodiscard]] std::optional<ProfileSection> get_section(std::string_view name) override;

    // The section becomes the newest. False when the file is not open for update, when the write fails, and when the
    // section holds a line break.
    [[nodiscard]] bool put_section(const ProfileSection& section) override;
    [[nodiscard]] std::optional<std::vector<std::string>> section_names() override;

    // False, with nothing written, when there is no such section.
    [[nodiscard]] bool remove_section(std::string_view name) override;
    void close() override;
    [[nodiscard]] const std::string& path() const override { return path_; }

private:
    bool open(Flags<file_mode> mode);
    void refresh();
    void unload();
    bool write();

    std::string path_;
    size_t max_sections_;
    File file_;
    bool writable_ = false;
    // Oldest first.
    std::vector<ProfileSection> sections_;
    // The state of the file that `sections_` reflects; nothing while they reflect none.
    std::optional<FileStatus> loaded_;
};

}  // namespace qv

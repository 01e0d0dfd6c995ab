#include "utils/profile_file.h"

#include <algorithm>

#include "utils/os/ansi_text.h"
#include "utils/os/registry.h"
#include "utils/path.h"
#include "utils/profile_text.h"

namespace qv {
namespace {

// Other processes rewrite these files without any lock, so a reader may have to try again.
constexpr int max_read_attempts = 5;
constexpr int max_refresh_rounds = 10;

// A larger file is no settings file, and parsing it could exhaust the application's memory.
constexpr int64_t max_file_size = int64_t{16} * 1024 * 1024;

std::optional<std::string> default_file_dsn_path(std::string_view name) {
    const auto directory = registry_get(registry_root::local_machine, R"(Software\ODBC\ODBC.INI\ODBC File DSN)",
                                        "DefaultDSNDir", max_path_length + 1, registry_type::string);
    if (!directory) return std::nullopt;
    return path_join(*directory, name);
}

std::string locate(const std::string& name, const ProfileFileOptions& options) {
    if (path_is_absolute(name) || file_open(name.c_str(), file_mode::read)) return name;

    std::optional<std::string> path;
    if (options.folder && !options.file_data_source) path = app_data_file_find(name, *options.folder);
    if (!path) path = product_file_find(name);
    if (!path && options.file_data_source) path = default_file_dsn_path(name);
    if (!path && options.folder) path = app_data_product_dir(name, *options.folder);
    return path ? *path : odbc_ini_path(name);
}

std::optional<std::string> profile_read_file(const File& file) {
    for (int attempt = 0; attempt < max_read_attempts; ++attempt) {
        const std::optional<int64_t> size = file_seek(file, 0, seek_origin::end);
        if (!size || *size > max_file_size || !file_seek(file, 0)) return std::nullopt;

        std::string contents(static_cast<size_t>(*size), '\0');
        const auto count = file_read(file, {reinterpret_cast<uint8_t*>(contents.data()), contents.size()});
        if (!count) return std::nullopt;
        if (*count == contents.size()) return profile_text_decode(std::move(contents));
    }
    return std::nullopt;
}

// File times count whole seconds; the size catches most changes within one.
bool same_version(const FileStatus& left, const FileStatus& right) {
    return left.modification_time == right.modification_time && left.size == right.size;
}

auto named(std::string_view name) {
    return [name](const ProfileSection& section) { return equal_ignoring_case(section.name, name); };
}

}  // namespace

ProfileFile::ProfileFile(std::string_view name, const ProfileFileOptions& options)
    : path_{options.locate ? locate(std::string{name}, options) : std::string{name}},
      max_sections_{options.max_sections} {}

bool ProfileFile::open_rw() {
    return open({file_mode::read, file_mode::write, file_mode::create});
}

bool ProfileFile::open_ro() {
    return open(file_mode::read);
}

std::optional<ProfileSection> ProfileFile::get_section(std::string_view name) {
    refresh();
    const auto section = std::ranges::find_if(sections_, named(name));
    return section != sections_.end() ? std::optional{*section} : std::nullopt;
}

bool ProfileFile::put_section(const ProfileSection& section) {
    if (!writable_ || !profile_text_can_hold(section)) return false;
    refresh();
    std::erase_if(sections_, named(section.name));
    sections_.push_back(section);
    return write();
}

std::optional<std::vector<std::string>> ProfileFile::section_names() {
    refresh();
    std::vector<std::string> names(sections_.size());
    std::ranges::transform(sections_, names.begin(), &ProfileSection::name);
    return names;
}

bool ProfileFile::remove_section(std::string_view name) {
    if (!writable_) return false;
    refresh();
    return std::erase_if(sections_, named(name)) != 0 && write();
}

void ProfileFile::close() {
    file_.close();
    writable_ = false;
    unload();
}

bool ProfileFile::open(Flags<file_mode> mode) {
    unload();
    file_ = file_open(path_.c_str(), mode);
    writable_ = file_ && mode.has(file_mode::write);
    return static_cast<bool>(file_);
}

void ProfileFile::refresh() {
    for (int round = 0; round < max_refresh_rounds; ++round) {
        const std::optional<FileStatus> status = file_fstat(file_);
        if (!status) return unload();
        if (loaded_ && same_version(*loaded_, *status)) return;
        sections_ = profile_text_parse(profile_read_file(file_).value_or(""));
        loaded_ = status;
    }
    loaded_.reset();
}

void ProfileFile::unload() {
    sections_ = std::vector<ProfileSection>{};
    loaded_.reset();
}

bool ProfileFile::write() {
    if (max_sections_ != 0 && sections_.size() > max_sections_) {
        sections_.erase(sections_.begin(), sections_.end() - static_cast<ptrdiff_t>(max_sections_));
    }
    const std::string text = profile_text_build(sections_);
    const bool written = file_truncate(file_, 0) && file_write(file_, text);
    loaded_ = written ? file_fstat(file_) : std::nullopt;
    return written;
}

}  // namespace qv

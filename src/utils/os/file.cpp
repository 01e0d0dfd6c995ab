#include "utils/os/file.h"

#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "utils/bytes.h"

namespace qv {
namespace {

int to_open_flags(Flags<file_mode> mode) {
    int flags = mode.has(file_mode::text) ? _O_TEXT : _O_BINARY;
    if (mode.has(file_mode::write)) flags |= mode.has(file_mode::read) ? _O_RDWR : _O_WRONLY;
    if (mode.has(file_mode::create)) flags |= _O_CREAT;
    if (mode.has(file_mode::truncate)) flags |= _O_TRUNC;
    if (mode.has(file_mode::append)) flags |= _O_APPEND;
    return flags;
}

// Some runtimes end the process when they are handed a closed descriptor.
bool check_open(const File& file) {
    if (!file) errno = EBADF;
    return static_cast<bool>(file);
}

unsigned transfer_size(size_t wanted) {
    return static_cast<unsigned>(std::min<size_t>(wanted, INT_MAX));
}

FileStatus to_file_status(const struct _stat64& status) {
    return {.device = status.st_dev,
            .inode = status.st_ino,
            .mode = status.st_mode,
            .user_id = static_cast<uint32_t>(status.st_uid),
            .group_id = static_cast<uint32_t>(status.st_gid),
            .size = status.st_size,
            .access_time = status.st_atime,
            .modification_time = status.st_mtime,
            .change_time = status.st_ctime};
}

}  // namespace

bool FileStatus::is_directory() const {
    return (mode & _S_IFMT) == _S_IFDIR;
}

File& File::operator=(File&& other) noexcept {
    File taken{std::move(other)};
    std::swap(descriptor_, taken.descriptor_);
    return *this;
}

bool File::close() {
    return descriptor_ == closed || _close(std::exchange(descriptor_, closed)) == 0;
}

File file_open(const char* path, Flags<file_mode> mode) {
    return File{_open(path, to_open_flags(mode), _S_IREAD | _S_IWRITE)};
}

std::optional<size_t> file_read(const File& file, std::span<uint8_t> buffer) {
    if (!check_open(file)) return std::nullopt;
    size_t filled = 0;
    while (filled < buffer.size()) {
        const int count = _read(file.descriptor(), &buffer[filled], transfer_size(buffer.size() - filled));
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        filled += static_cast<size_t>(count);
    }
    return filled;
}

bool file_write(const File& file, std::span<const uint8_t> bytes) {
    if (!check_open(file)) return false;
    while (!bytes.empty()) {
        const int count = _write(file.descriptor(), bytes.data(), transfer_size(bytes.size()));
        if (count <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(count));
    }
    return true;
}

bool file_write(const File& file, std::string_view text) {
    return file_write(file, bytes_of(text));
}

std::optional<int64_t> file_seek(const File& file, int64_t offset, seek_origin origin) {
    if (!check_open(file)) return std::nullopt;
    const int64_t position = _lseeki64(file.descriptor(), offset, to_underlying(origin));
    return position >= 0 ? std::optional{position} : std::nullopt;
}

std::optional<int64_t> file_tell(const File& file) {
    return file_seek(file, 0, seek_origin::current);
}

bool file_truncate(const File& file, int64_t length) {
    if (file_seek(file, length) && SetEndOfFile(std::bit_cast<HANDLE>(_get_osfhandle(file.descriptor()))) != FALSE) {
        return true;
    }
    errno = ENOSPC;
    return false;
}

std::optional<FileStatus> file_fstat(const File& file) {
    struct _stat64 status {};
    if (!check_open(file) || _fstat64(file.descriptor(), &status) != 0) return std::nullopt;
    return to_file_status(status);
}

std::optional<FileStatus> file_stat(const char* path) {
    struct _stat64 status {};
    if (_stat64(path, &status) != 0) return std::nullopt;
    return to_file_status(status);
}

bool file_access(const char* path, file_permission permission) {
    return _access(path, to_underlying(permission)) == 0;
}

bool file_readable(const char* path) {
    return file_access(path, file_permission::read);
}

bool file_mkdir(const char* path) {
    return _mkdir(path) == 0;
}

std::optional<std::string> file_absolute_path(const char* path) {
    std::array<char, MAX_PATH> absolute{};
    if (_fullpath(absolute.data(), path, absolute.size()) == nullptr) return std::nullopt;
    return absolute.data();
}

}  // namespace qv

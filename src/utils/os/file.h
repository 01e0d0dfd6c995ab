// Files, through the descriptors of the C runtime. A failed call leaves its reason in `errno`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "utils/flags.h"

namespace qv {

enum class file_mode : uint8_t {
    read = 0x01,
    write = 0x02,
    create = 0x04,    // when missing, readable and writable for its owner
    truncate = 0x08,  // emptied when it exists
    append = 0x10,    // every write goes to the end
    text = 0x20,      // line feeds are stored as CR LF; without it bytes are stored as they are
};

enum class file_permission : uint8_t { exists = 0, write = 2, read = 4 };

enum class seek_origin : uint8_t { start = 0, current = 1, end = 2 };

struct FileStatus {
    [[nodiscard]] bool is_directory() const;

    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;
    uint32_t user_id = 0;
    uint32_t group_id = 0;
    int64_t size = 0;
    // The times are seconds since 1970.
    int64_t access_time = 0;
    int64_t modification_time = 0;
    int64_t change_time = 0;
};

// Owns an open descriptor, or none. Every operation on a file that is not open fails.
class File {
public:
    File() = default;
    explicit File(int descriptor) : descriptor_{descriptor} {}
    File(File&& other) noexcept : descriptor_{std::exchange(other.descriptor_, closed)} {}
    File& operator=(File&& other) noexcept;
    ~File() { close(); }

    explicit operator bool() const { return descriptor_ != closed; }
    [[nodiscard]] int descriptor() const { return descriptor_; }

    // False when the system reports an error; the file is closed either way.
    bool close();

private:
    static constexpr int closed = -1;

    int descriptor_ = closed;
};

[[nodiscard]] File file_open(const char* path, Flags<file_mode> mode);

// Fills the buffer, or as much of it as the rest of the file holds, and returns the number of bytes read.
[[nodiscard]] std::optional<size_t> file_read(const File& file, std::span<uint8_t> buffer);

// True when all of it was written.
[[nodiscard]] bool file_write(const File& file, std::span<const uint8_t> bytes);
[[nodiscard]] bool file_write(const File& file, std::string_view text);

// Both return the position from the start of the file.
[[nodiscard]] std::optional<int64_t> file_seek(const File& file, int64_t offset,
                                               seek_origin origin = seek_origin::start);
[[nodiscard]] std::optional<int64_t> file_tell(const File& file);

// Ends the file at `length` and leaves the position there. Every failure is reported as a full disk.
[[nodiscard]] bool file_truncate(const File& file, int64_t length);

[[nodiscard]] std::optional<FileStatus> file_fstat(const File& file);
[[nodiscard]] std::optional<FileStatus> file_stat(const char* path);

[[nodiscard]] bool file_access(const char* path, file_permission permission);
[[nodiscard]] bool file_readable(const char* path);
[[nodiscard]] bool file_mkdir(const char* path);

// `path` resolved against the current directory; nothing when it cannot be, or comes out too long.
[[nodiscard]] std::optional<std::string> file_absolute_path(const char* path);

}  // namespace qv

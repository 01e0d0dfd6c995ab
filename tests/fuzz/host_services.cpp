// The system services that the parsers reach, played on this machine for the fuzz targets: locks, clocks and sleeps
// as the host has them, files from memory, and no environment, registry, libraries, code pages or shared memory.
// What is missing answers as a system would that lacks it, so that the library takes its fallbacks.
#include <pthread.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/host_files.h"
#include "streams/utils/shared_section.h"
#include "utils/fatal.h"
#include "utils/os/clock.h"
#include "utils/os/code_page.h"
#include "utils/os/environment.h"
#include "utils/os/file.h"
#include "utils/os/handle.h"
#include "utils/os/library.h"
#include "utils/os/lock.h"
#include "utils/os/message_box.h"
#include "utils/os/odbc_config.h"
#include "utils/os/process.h"
#include "utils/os/registry.h"
#include "utils/os/string_table.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

constexpr int32_t western_code_page = 1252;
constexpr uint32_t english_language_id = 0x0409;

// The lock keeps its mutex in raw bytes of its own; the assertion on the size below guards this
// cast.
pthread_mutex_t* native(std::byte* storage) {
    return reinterpret_cast<pthread_mutex_t*>(storage);
}

// Takes both kinds of slash, so "C:\fuzz\a.ini" and "/tmp/a.ini" both give "a.ini". A path without
// one is returned whole, and one that ends in a slash gives an empty name.
std::string_view last_part(std::string_view path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// An entry in the table of open files. A null pointer marks an entry as closed. The bytes are not
// copied: they belong to the map of files, whose elements keep their place when others are added.
struct OpenFile {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
};

// A descriptor is an index into this table, so an entry must not move while its file is open.
std::vector<OpenFile>& open_files() {
    static std::vector<OpenFile> files;
    return files;
}

// The transparent comparison lets a string_view be looked up without making a string of it.
std::map<std::string, std::vector<uint8_t>, std::less<>>& files() {
    static std::map<std::string, std::vector<uint8_t>, std::less<>> all;
    return all;
}

// Asking host_file for a name already makes an entry, so only one with bytes in it may count as a
// file here.
const std::vector<uint8_t>* find_file(const char* path) {
    const auto found = files().find(last_part(path));
    return found != files().end() && !found->second.empty() ? &found->second : nullptr;
}

// Gives null for a negative descriptor, one beyond the table and one whose entry is closed, which
// the callers report as failure. The pointer holds only until the table next grows or shrinks.
OpenFile* open_file(const File& file) {
    const int descriptor = file.descriptor();
    if (descriptor < 0 || static_cast<size_t>(descriptor) >= open_files().size()) return nullptr;
    OpenFile& open = open_files()[descriptor];
    return open.bytes != nullptr ? &open : nullptr;
}

}  // namespace

namespace fuzz {

// The reference stays good while other files are added, so a target can keep it and fill it later.
std::vector<uint8_t>& host_file(std::string_view name) {
    return files()[std::string{name}];
}

}  // namespace fuzz

static_assert(sizeof(pthread_mutex_t) <= 40);

// The mutex is recursive, as a critical section of Windows is: a thread that holds it may lock it
// again and must unlock it as many times.
CriticalSection::CriticalSection() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(native(storage_), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection() {
    pthread_mutex_destroy(native(storage_));
}

void CriticalSection::lock() {
    pthread_mutex_lock(native(storage_));
}

// Does not wait: it fails when another thread holds the lock and succeeds when the caller already
// does.
bool CriticalSection::try_lock() {
    return pthread_mutex_trylock(native(storage_)) == 0;
}

void CriticalSection::unlock() {
    pthread_mutex_unlock(native(storage_));
}

// Files: only those that a target has put in memory can be opened, and only for reading. Writes vanish.

File file_open(const char* path, Flags<file_mode> mode) {
    const std::vector<uint8_t>* bytes = find_file(path);
    // A mode that could change the file is refused even if the file exists. The empty File tells
    // the caller that nothing was opened.
    if (bytes == nullptr || mode.has_any({file_mode::write, file_mode::create, file_mode::truncate})) return File{};
    // New files go at the end, even if an earlier entry is closed, so the descriptor is the last
    // index.
    open_files().push_back({.bytes = bytes});
    return File{static_cast<int>(open_files().size() - 1)};
}

// Clears the entry and then trims closed ones from the end only, so that the other descriptors
// stay valid. With 0, 1 and 2 open, closing 1 leaves a gap, and closing 2 then removes both.
// Closing again does nothing and succeeds.
bool File::close() {
    if (descriptor_ == closed) return true;
    open_files()[descriptor_] = {};
    descriptor_ = closed;
    while (!open_files().empty() && open_files().back().bytes == nullptr) open_files().pop_back();
    return true;
}

File& File::operator=(File&& other) noexcept {
    // Without this check, assigning a file to itself would close it.
    if (this != &other) {
        close();
        // The source is marked closed, so that only one of the two objects closes the entry.
        descriptor_ = std::exchange(other.descriptor_, closed);
    }
    return *this;
}

std::optional<size_t> file_read(const File& file, std::span<uint8_t> buffer) {
    OpenFile* open = open_file(file);
    if (open == nullptr) return std::nullopt;
    // The position may lie past the end, so it is capped before the subtraction, which would
    // otherwise wrap. Of 10 bytes, with the position at 8 and room for 4, 2 are read; at 15 the
    // count is 0. The end of the file thus gives 0, and a file that is not open gives no value.
    const size_t count = std::min(buffer.size(), open->bytes->size() - std::min(open->position, open->bytes->size()));
    std::copy_n(open->bytes->begin() + static_cast<ptrdiff_t>(open->position), count, buffer.begin());
    open->position += count;
    return count;
}

// Reports success for a file that is open, though nothing is stored, so that callers carry on.
bool file_write(const File& file, std::span<const uint8_t>) {
    return static_cast<bool>(file);
}

bool file_write(const File& file, std::string_view) {
    return static_cast<bool>(file);
}

std::optional<int64_t> file_seek(const File& file, int64_t offset, seek_origin origin) {
    OpenFile* open = open_file(file);
    if (open == nullptr) return std::nullopt;
    const int64_t base = origin == seek_origin::start     ? 0
                         : origin == seek_origin::current ? static_cast<int64_t>(open->position)
                                                          : static_cast<int64_t>(open->bytes->size());
    // A target before the start is refused and leaves the position as it was. In a file of 10
    // bytes, -3 from the end gives 7 and -11 fails. Past the end is allowed, since file_read caps
    // it.
    if (offset < -base) return std::nullopt;
    open->position = static_cast<size_t>(base + offset);
    return base + offset;
}

std::optional<int64_t> file_tell(const File& file) {
    const OpenFile* open = open_file(file);
    return open != nullptr ? std::optional{static_cast<int64_t>(open->position)} : std::nullopt;
}

bool file_truncate(const File&, int64_t) {
    return false;
}

bool FileStatus::is_directory() const {
    return false;
}

std::optional<FileStatus> file_fstat(const File& file) {
    const OpenFile* open = open_file(file);
    if (open == nullptr) return std::nullopt;
    return FileStatus{.size = static_cast<int64_t>(open->bytes->size())};
}

std::optional<FileStatus> file_stat(const char* path) {
    const std::vector<uint8_t>* bytes = find_file(path);
    return bytes != nullptr ? std::optional{FileStatus{.size = static_cast<int64_t>(bytes->size())}} : std::nullopt;
}

// Write permission is denied even for a file that is there, in keeping with file_open; for other
// permissions it is enough that the file exists.
bool file_access(const char* path, file_permission permission) {
    return permission != file_permission::write && find_file(path) != nullptr;
}

bool file_readable(const char* path) {
    return find_file(path) != nullptr;
}

bool file_mkdir(const char*) {
    return false;
}

// The prefix is added even to a path that has a drive already. Lookups use only the last part, so
// the result still names the same file.
std::optional<std::string> file_absolute_path(const char* path) {
    return std::string{"C:\\"} + path;
}

// The program and the library live in a folder of their own, which holds no files but those in memory.

std::string module_path_exe() {
    return "C:\\fuzz\\fuzz.exe";
}

std::string module_path_self() {
    return "C:\\fuzz\\qvlib10.dll";
}

std::optional<std::string> env_get(const char*, size_t) {
    return std::nullopt;
}

std::optional<std::string> common_app_data_path() {
    return std::nullopt;
}

std::optional<std::string> user_app_data_path() {
    return std::nullopt;
}

std::optional<std::string> windows_directory() {
    return std::nullopt;
}

std::optional<std::string> system_directory() {
    return std::nullopt;
}

std::optional<std::string> registry_get(registry_root, const std::string&, const char*, size_t, registry_type) {
    return std::nullopt;
}

bool registry_key_exists(registry_root, const std::string&) {
    return false;
}

std::optional<std::string> product_registry_get_string(std::string_view, const char*, size_t) {
    return std::nullopt;
}

OsName os_name_text() {
    return {.text = "Windows XP", .code = os_name_code::windows_xp};
}

std::string os_computer_name() {
    return "fuzz";
}

// A Western system without code-page tables: the library's own tables and its fallbacks serve.

int32_t ansi_code_page() {
    return western_code_page;
}

uint32_t system_language_id() {
    return english_language_id;
}

size_t code_page_to_utf16(int32_t, std::span<char16_t>, Bytes) {
    return 0;
}

size_t utf16_to_code_page(int32_t, MutableBytes, std::span<const char16_t>, char) {
    return 0;
}

// Knows only the ASCII letters: for 'q' it gives 'Q' and 'q'. Digits, signs and bytes above 127
// get the default answer, and no byte is the lead of a pair.
AnsiByte describe_ansi_byte(uint8_t byte) {
    const bool upper = byte >= 'A' && byte <= 'Z';
    const bool lower = byte >= 'a' && byte <= 'z';
    if (!upper && !lower) return {};
    const char as_upper = static_cast<char>(lower ? byte - ('a' - 'A') : byte);
    return {.upper = as_upper, .lower = static_cast<char>(as_upper + ('a' - 'A')), .is_lead = false};
}

// No library can be loaded, the ODBC installer among them, and there is no shared memory.

Ref<OdbcConfig> odbc_config_acquire() {
    return {};
}

OdbcModeScope::OdbcModeScope(const OdbcConfig& config, odbc_config_mode) : config_{config} {}

OdbcModeScope::~OdbcModeScope() = default;

size_t string_table_get(const DynamicLibrary&, uint32_t, std::span<char>) {
    return 0;
}

size_t string_table_get_wide(const DynamicLibrary&, uint32_t, std::span<char>) {
    return 0;
}

dll_entry dll_symbol(module_handle, const char*) {
    return nullptr;
}

void dll_unload(module_handle) {}

DynamicLibrary dll_load(const char*) {
    return {};
}

DynamicLibrary dll_load_quiet(const char*) {
    return {};
}

UniqueHandle::UniqueHandle(native_handle handle) : handle_{handle} {}

// The handle is forgotten, not closed, as there is no system object behind it.
void UniqueHandle::reset() {
    handle_ = nullptr;
}

native_handle UniqueHandle::release() {
    return std::exchange(handle_, nullptr);
}

UniqueHandle c_strm_shm_mem::Create(const char*, uint32_t) {
    return {};
}

SectionView::SectionView(native_handle) {}

SectionView::~SectionView() = default;

uint32_t shm_wire_handle(native_handle) {
    return 0;
}

// Clocks and sleeps.

uint64_t tick_clock_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds and nanoseconds are brought to milliseconds: 2 s and 5,000,000 ns give 2005.
    // The clock is monotonic, so a change of the system's time does not make it jump.
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

// The date is fixed, so that an input behaves the same on whichever day it is run.
DateTime time_local_now() {
    return {.year = 2000, .day = 1};
}

// Returns at once, so the fuzzer loses no time, but the clock above does not move on by the time
// asked for.
void sleep_ms(uint32_t) {}

bool sleep_alertable_ms(uint32_t) {
    return false;
}

// A fault that the library finds fatal is one for the fuzzer too.

void show_message_box(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "message", text);
}

void assertion_failed(const char* format, const char* file, int line, ...) {
    std::va_list arguments;
    va_start(arguments, line);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, " (%s:%d)\n", file, line);
    // The abort makes the fuzzer report the input as a crash and keep it.
    std::abort();
}

void fatal_error(const char* text) {
    std::fprintf(stderr, "fatal: %s\n", text);
    std::abort();
}

}  // namespace qv

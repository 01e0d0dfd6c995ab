#include "utils/error_code.h"

#include <array>
#include <span>

namespace {

// The numbers of the Windows C runtime, whichever runtime this is compiled with.
enum posix_error : uint8_t {
    no_error = 0,
    eperm = 1,
    enoent = 2,
    eio = 5,
    e2big = 7,
    enoexec = 8,
    ebadf = 9,
    echild = 10,
    eagain = 11,
    enomem = 12,
    eacces = 13,
    eexist = 17,
    exdev = 18,
    einval = 22,
    emfile = 24,
    enospc = 28,
    epipe = 32,
    enotempty = 41,
};

// The codes from `first` to `last` mean `error`; a code in no row means EINVAL.
struct Translation {
    int64_t first;
    int64_t last;
    posix_error error;
};

constexpr auto windows_errors = std::to_array<Translation>({
    {0, 0, no_error},     {2, 3, enoent},        {4, 4, emfile},      {5, 5, eacces},     {6, 6, ebadf},
    {7, 9, enomem},       {10, 10, e2big},       {11, 11, enoexec},   {15, 15, enoent},   {16, 16, eacces},
    {17, 17, exdev},      {18, 18, enoent},      {19, 36, eacces},    {53, 53, enoent},   {65, 65, eacces},
    {67, 67, enoent},     {80, 80, eexist},      {82, 83, eacces},    {89, 89, eagain},   {108, 108, eacces},
    {109, 109, epipe},    {112, 112, enospc},    {114, 114, ebadf},   {128, 129, echild}, {130, 130, ebadf},
    {132, 132, eacces},   {145, 145, enotempty}, {158, 158, eacces},  {161, 161, enoent}, {164, 164, eagain},
    {167, 167, eacces},   {183, 183, eexist},    {188, 202, enoexec}, {206, 206, enoent}, {215, 215, eagain},
    {1816, 1816, enomem},
});

constexpr auto db_init_errors = std::to_array<Translation>({
    {-29999, -29999, eacces},
    {-29985, -29984, enoent},
    {-29983, -29983, eperm},
    {-29976, -29976, eacces},
    {-29962, -29962, eio},
    {-29961, -29961, emfile},
    {-29960, -29960, eacces},
    {-29958, -29958, enospc},
});

posix_error translate(std::span<const Translation> table, int64_t value) {
    for (const Translation& row : table) {
        if (value >= row.first && value <= row.last) return row.error;
    }
    return einval;
}

uint32_t win32_error_to_errno(uint32_t value) {
    return translate(windows_errors, value);
}

uint32_t db_init_error_to_errno(uint32_t value) {
    const auto error = static_cast<a_db_init_error>(value);
    if (error < a_db_init_error::first || error > a_db_init_error::last) return value;
    return translate(db_init_errors, static_cast<int32_t>(error));
}

}  // namespace

bool UTErrorCode::is_disk_full() const {
    return get_posix_equivalent() == enospc;
}

uint32_t UTErrorCode::get_posix_equivalent() const {
    switch (type_) {
        case UTErrorType::runtime: return code_;
        case UTErrorType::windows: return win32_error_to_errno(code_);
        case UTErrorType::db_init: return db_init_error_to_errno(code_);
    }
    return no_error;
}

// An error together with the numbering that its code belongs to. The library exports this class, so it and its two
// enumerations live at global scope, where their exported names expect them.
#pragma once

#include <cstdint>

enum class UTErrorType : uint32_t {
    runtime = 0,  // an `errno` value
    windows = 1,
    db_init = 2,  // an `a_db_init_error`
};

// The library's start-up errors; every value from `first` to `last` is one.
enum class a_db_init_error : int32_t { first = -30000, last = -29952 };

class UTErrorCode {
public:
    constexpr UTErrorCode() = default;
    constexpr UTErrorCode(UTErrorType type, uint32_t code) : type_{type}, code_{code} {}
    constexpr explicit UTErrorCode(a_db_init_error error)
        : UTErrorCode{UTErrorType::db_init, static_cast<uint32_t>(error)} {}

    [[nodiscard]] constexpr UTErrorType get_type() const { return type_; }
    [[nodiscard]] constexpr uint32_t get_code() const { return code_; }

    constexpr void set(UTErrorType type, uint32_t code) { *this = UTErrorCode{type, code}; }
    constexpr void set(a_db_init_error error) { *this = UTErrorCode{error}; }
    constexpr void clear() { *this = UTErrorCode{}; }

    // Type and code are both the same.
    [[nodiscard]] constexpr bool equal(UTErrorType type, uint32_t code) const { return type_ == type && code_ == code; }
    [[nodiscard]] constexpr bool equal(const UTErrorCode& other) const { return equal(other.type_, other.code_); }

    // Like `equal`, except that "no error" is the same in every numbering.
    [[nodiscard]] constexpr bool operator==(const UTErrorCode& other) const {
        return (is_okay() && other.is_okay()) || equal(other);
    }

    [[nodiscard]] constexpr bool is_okay() const { return code_ == 0; }
    [[nodiscard]] constexpr bool is_error() const { return !is_okay(); }
    [[nodiscard]] bool is_disk_full() const;

    // The `errno` value that means the same; 0 for a type that is not defined.
    [[nodiscard]] uint32_t get_posix_equivalent() const;

private:
    UTErrorType type_ = UTErrorType::runtime;
    uint32_t code_ = 0;
};

static_assert(sizeof(UTErrorCode) == 2 * sizeof(uint32_t), "callers allocate these objects themselves");

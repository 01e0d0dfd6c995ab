#pragma once

#include <cstdint>

#include "utils/bytes.h"
#include "utils/etc/charset.h"
#include "utils/flags.h"

namespace qv {

// In order of severity.
enum class convert_result : uint8_t {
    ok = 0,           // the input is converted, or its rest is held for the next call
    output_full = 1,  // call again with more room
    illegal = 2,
    unmappable = 3,
    truncated = 4,
    failure = 5,
};

[[nodiscard]] constexpr bool failed(convert_result result) {
    return result > convert_result::output_full;
}

enum class convert_error : uint8_t {
    illegal = 0x1,     // a sequence that is no character
    unmappable = 0x2,  // a character that the target lacks
    truncated = 0x4,   // the input ended inside a character
};

// Turns text of one charset into another, piece by piece; a piece may end anywhere. Serves one thread at a time.
class Converter {
public:
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    virtual ~Converter() = default;

    // Forgets an unfinished conversion and the errors.
    virtual void reset() { errors_ = {}; }

    // Drops what it wrote from the front of `out` and what it took from the front of `in`. `flush` says that no more
    // input follows.
    [[nodiscard]] virtual convert_result convert(MutableBytes& out, Bytes& in, bool flush) = 0;

    // Whether errors() tells of illegal, unmappable and truncated input.
    [[nodiscard]] virtual bool reports_errors() const { return false; }

    [[nodiscard]] virtual bool is_identity() const { return false; }

    // Releases the converter's resources, as destruction does.
    virtual void close() { valid_ = false; }

    // False for a lossy fallback, when resources were missing, and after close().
    [[nodiscard]] bool valid() const { return valid_; }

    // What happened since the last reset.
    [[nodiscard]] Flags<convert_error> errors() const { return errors_; }

    [[nodiscard]] const CharsetInfo& target() const { return target_; }
    [[nodiscard]] const CharsetInfo& source() const { return source_; }

protected:
    Converter(const CharsetInfo& target, const CharsetInfo& source) : target_{target}, source_{source} {}

    void set_valid(bool valid) { valid_ = valid; }
    void note_errors(Flags<convert_error> errors) { errors_.set(errors); }

private:
    const CharsetInfo& target_;
    const CharsetInfo& source_;
    bool valid_ = false;
    Flags<convert_error> errors_;
};

}  // namespace qv

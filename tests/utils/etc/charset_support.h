// What the tests of charsets, converters and collations share. Byte strings are std::string throughout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <gmock/gmock.h>

#include "support/environment.h"
#include "support/leaks.h"
#include "utils/etc/byte_stream.h"
#include "utils/etc/charset.h"
#include "utils/etc/converter_slot.h"
#include "utils/etc/locale_cache.h"

namespace qv::test {

// The result of the lookup is dereferenced at once, so the name must be one that charset_by_name
// finds.
inline const CharsetInfo& charset(std::string_view name) {
    return *charset_by_name(name);
}

inline std::string from_hex(std::string_view digits) {
    return std::string{text_of(hex(digits))};
}

// Copies the units in the machine's byte order, so on Windows u"a" becomes 61 00.
inline std::string utf16(std::u16string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

inline std::string repeated(std::string_view text, size_t times) {
    std::string all;
    while (times-- > 0) all += text;
    return all;
}

// Reduces an order to -1, 0 or 1, since comparisons promise just the sign.
inline int sign(int order) {
    return (order > 0) - (order < 0);
}

// Everything a conversion reports, compared as one value; a failed check prints the bytes in hex.
struct Converted {
    std::string text;
    convert_result result = convert_result::ok;
    Flags<convert_error> errors{};

    bool operator==(const Converted&) const = default;
    friend void PrintTo(const Converted& converted, std::ostream* out) {
        *out << to_hex({converted.text.begin(), converted.text.end()}) << ", result "
             << +to_underlying(converted.result) << ", errors " << +converted.errors.bits();
    }
};

// Allows four bytes for each byte of input, and 16 more so that even an empty text has room. The
// errors are read here because they belong to the converter and not to the Conversion.
inline Converted convert_whole(ConverterSlot& slot, std::string_view in) {
    std::string out(4 * in.size() + 16, '\0');
    const Conversion conversion = slot.convert(out, in);
    out.resize(conversion.produced);
    return {out, conversion.result, slot.converter().errors()};
}

class WithoutIcu : public testing::Test {
protected:
    // Makes a new slot for each call, so no state passes between conversions; the target comes
    // before the source.
    Converted convert(std::string_view target, std::string_view source, std::string_view in) {
        ConverterSlot slot{cache, &charset(target), &charset(source)};
        return convert_whole(slot, in);
    }

    LocaleCache cache;
};

struct IcuOnPath {
    IcuOnPath() { use_standin("icu"); }
};

class WithIcu : private IcuOnPath, public WithoutIcu {};

// Shows its bytes in windows of a given size.
class WindowedInStream final : public BufferedInStream {
public:
    // Refers to the text without copying it, so the text must outlive the stream. The window size
    // must be at least 1, or refill would never get to the end.
    WindowedInStream(std::string_view text, size_t window_size) : rest_{text}, window_size_{window_size} {}

    // Reuses its buffer, as a real stream would.
    void refill() override {
        // The end shows at the refill after the last bytes: "abcde" in windows of 2 gives ab, cd,
        // e and then the end.
        if (rest_.empty()) return finish();
        buffer_ = rest_.substr(0, window_size_);
        rest_.remove_prefix(buffer_.size());
        window() = bytes_of(buffer_);
    }

private:
    std::string_view rest_;
    size_t window_size_;
    std::string buffer_;
};

class UnbufferedInStream final : public ByteInStream {
public:
    explicit UnbufferedInStream(std::string_view text) : rest_{bytes_of(text)} {}

    size_t read(MutableBytes buffer) override {
        const size_t count = transfer_bytes(buffer, rest_);
        // Room left over means that the text ran out. A read that is filled exactly does not
        // finish the stream; the next one returns 0 and does.
        if (!buffer.empty()) finish();
        return count;
    }

private:
    Bytes rest_;
};

// Collects bytes through a window of a given size.
class WindowedOutStream final : public BufferedOutStream {
public:
    explicit WindowedOutStream(size_t window_size) : buffer_(window_size, '\0') {
        window() = writable_bytes_of(buffer_);
    }

    void flush() override {
        // The window shrinks as bytes are put in, so what it lacks of the buffer's size has been
        // written: 3 left of 8 means 5 bytes to collect.
        text_ += buffer_.substr(0, buffer_.size() - window().size());
        window() = writable_bytes_of(buffer_);
    }

    // Flushes first, since the last bytes may still be in the window.
    std::string text() {
        flush();
        return text_;
    }

private:
    std::string buffer_;
    std::string text_;
};

// Accepts at most `per_write` bytes at a time and `capacity` in all.
class UnbufferedOutStream final : public ByteOutStream {
public:
    explicit UnbufferedOutStream(size_t per_write, size_t capacity = SIZE_MAX)
        : per_write_{per_write}, capacity_{capacity} {}

    size_t write(Bytes bytes) override {
        // With 4 per write and a capacity of 10, long writes return 4, 4, 2 and then 0.
        const size_t count = std::min({bytes.size(), per_write_, capacity_ - text.size()});
        text += text_of(bytes.first(count));
        return count;
    }

    std::string text;

private:
    size_t per_write_;
    size_t capacity_;
};

// Reads until a count of 0, so `per_read` must not be 0.
inline std::string read_all(ByteInStream& in, size_t per_read) {
    std::string all;
    std::string piece(per_read, '\0');
    while (const size_t count = stream_read(writable_bytes_of(piece), in)) all += piece.substr(0, count);
    return all;
}

}  // namespace qv::test

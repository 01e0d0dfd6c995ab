/*
 * Helpers that put one collation operation through its different forms, so that tests can demand
 * the same answer from each. Keys are produced from a whole text, from an unbuffered stream or
 * through windows, and come back as strings that can be compared bytewise. The two checks at the
 * end build on these helpers.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/etc/charset_support.h"
#include "utils/etc/collation_storage.h"

namespace qv::test {

// What `write` puts into a buffer of that size.
template <class Write>
std::string written_by(Write write, size_t room = 16'000) {
    std::string out(room, '*');
    // Cuts the buffer to the count returned; a count above `room` would show as zero bytes at the
    // end.
    out.resize(write(writable_bytes_of(out)));
    return out;
}

inline std::string key_of(const Collation& collation, std::string_view text, size_t room = 16'000) {
    return written_by([&](MutableBytes key) { return collation.sort_key(key, text); }, room);
}

inline std::string streamed_key_of(const Collation& collation, std::string_view text) {
    UnbufferedInStream in{text};
    return written_by([&](MutableBytes key) { return collation.sort_key_stream(key, in); });
}

inline std::string windowed_key_of(const Collation& collation, std::string_view text, size_t window_size) {
    WindowedInStream in{text, window_size};
    // This form is told the length of the text, where sort_key_stream reads to the stream's end.
    return written_by([&](MutableBytes key) { return collation.sort_key_stream_n(key, in, text.size()); });
}

inline std::string bound_of(const Collation& collation, key_bound bound, std::string_view key, size_t room) {
    return written_by([&](MutableBytes out) { return collation.sort_key_upper_bound(bound, out, bytes_of(key)); },
                      room);
}

// The whole buffer after a case operation, followed by the count.
inline std::string mapped(const Collation& collation, size_t (Collation::*map)(std::span<char>, std::string_view) const,
                          std::string_view text, size_t room) {
    // The stars show what was left untouched: a map that writes "AB" into a room of 5 gives
    // "AB***2".
    std::string out(room, '*');
    const size_t count = (collation.*map)(out, text);
    return out + std::to_string(count);
}

// The offset in the text after a match, or its complement after a mismatch.
inline ptrdiff_t match(const Collation& collation, std::string_view pattern, std::string_view text) {
    const PrefixMatch found = collation.match_prefix(pattern, text);
    // The complement keeps a mismatch at 0 apart from a match at 0: it gives -1, and one at 3
    // gives -4.
    return static_cast<ptrdiff_t>(found.matches ? found.text_length : ~found.text_length);
}

// Every way to compare streamed values agrees on the order.
inline void expect_streamed_order(const Collation& collation, std::string_view left, std::string_view right,
                                  int order) {
    // Comparing uses the streams up, so the second comparison needs new ones. Windows of 1 and 3
    // split longer characters, and pairing them with other sizes keeps the two sides out of step.
    UnbufferedInStream plain_left{left};
    WindowedInStream plain_right{right, 1};
    EXPECT_EQ(sign(collation.compare_streams(plain_left, plain_right)), order);
    WindowedInStream sized_left{left, 1030};
    WindowedInStream sized_right{right, 3};
    EXPECT_EQ(sign(collation.compare_streams_n(sized_left, left.size(), sized_right, right.size())), order);
    EXPECT_EQ(sign(streamed_key_of(collation, left).compare(streamed_key_of(collation, right))), order);
}

// The values ascend strictly, by every comparison and by every key.
inline void expect_ascending(const Collation& collation, const std::vector<std::string>& values) {
    // Each value is also compared with itself, which must give 0.
    for (const std::string& left : values) {
        for (const std::string& right : values) {
            SCOPED_TRACE(left + " against " + right);
            // Both references point into the same vector, so the distance of their addresses is
            // that of their indexes; iterating over copies would break this.
            const int order = sign(static_cast<int>(&left - &right));
            EXPECT_EQ(sign(collation.compare_n(left, right)), order);
            EXPECT_EQ(sign(key_of(collation, left).compare(key_of(collation, right))), order);
            expect_streamed_order(collation, left, right, order);
        }
        EXPECT_EQ(windowed_key_of(collation, left, 2), key_of(collation, left));
    }
}

}  // namespace qv::test

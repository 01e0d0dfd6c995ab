/*
 * Builds the operations shared by all collations on the character lengths, comparison, case
 * mapping and key levels that derived classes or the class table supply.
 */
#include "utils/etc/collation.h"

#include <algorithm>
#include <array>

#include "utils/strings.h"

namespace qv {

size_t Collation::char_count(std::string_view text) const {
    size_t count = 0;
    for (; !text.empty(); text.remove_prefix(first_char(text).size())) ++count;
    return count;
}

size_t Collation::prev_char(std::string_view text, size_t position) const {
    const size_t end = std::min(position, text.size());
    size_t previous = 0;
    // Walks from the start, stepping by lead bytes. With characters of 1, 2 and 1 bytes, positions
    // 2 and 3 both give 1.
    for (size_t start = 0; start < end; start += char_length(text[start])) previous = start;
    return previous;
}

size_t Collation::copy_char(std::span<char> out, std::string_view text) const {
    return first_char(text).copy(out.data(), out.size());
}

int Collation::compare_bounded(const char* left, const char* right, size_t limit) const {
    return compare_n({left, str_nlen(left, limit)}, {right, str_nlen(right, limit)});
}

size_t Collation::map_case(std::span<char> out, std::string_view text, target_case to) const {
    MemoryInStream in_stream{bytes_of(text)};
    MemoryOutStream out_stream{writable_bytes_of(out)};
    const size_t count = map_case_stream(out_stream, in_stream, to);
    // Output that fills the buffer exactly gets no terminator, so callers must go by the count.
    if (count < out.size()) out[count] = '\0';
    return count;
}

size_t Collation::sort_key_upper_bound(key_bound bound, MutableBytes out, Bytes key) const {
    static constexpr std::array<uint8_t, 2> upper_mark{0xFF, 0xFF};
    const Bytes mark = bound == key_bound::upper ? upper_mark : Bytes{};
    const Bytes level = first_key_level(key);
    // The mark's room is set aside first: a 12-byte level in a 10-byte buffer is cut to 8 bytes
    // before 0xFF 0xFF. A lower bound has no mark and may use all the room.
    const size_t room_for_level = out.size() - std::min(out.size(), mark.size());

    MemoryOutStream stream{out};
    const size_t copied = stream.write(level.first(std::min(level.size(), room_for_level)));
    return copied + stream.write(mark);
}

}  // namespace qv

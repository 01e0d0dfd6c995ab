#pragma once

#include "utils/etc/collation.h"

namespace qv {

// Weighs and maps one-byte characters and lead bytes by table; trail bytes count as they are.
class TableCollation final : public Collation {
public:
    TableCollation(const CollationInfo& info, const CharsetInfo& charset, const TableBlock& block,
                   case_option letter_case);

    [[nodiscard]] bool is_alpha(std::string_view text) const override { return starts_in(char_class::alpha, text); }
    [[nodiscard]] bool is_digit(std::string_view text) const override { return starts_in(char_class::digit, text); }
    [[nodiscard]] bool is_space(std::string_view text) const override { return starts_in(char_class::space, text); }

    [[nodiscard]] int compare_n(std::string_view left, std::string_view right) const override;
    [[nodiscard]] int compare_streams(ByteInStream& left, ByteInStream& right) const override;
    [[nodiscard]] int compare_streams_n(ByteInStream& left, size_t left_length, ByteInStream& right,
                                        size_t right_length) const override;
    [[nodiscard]] CharComparison compare_char(std::string_view left, std::string_view right) const override;

    // A text shorter than the pattern matches as far as it goes, unless it ends inside a character.
    [[nodiscard]] PrefixMatch match_prefix(std::string_view pattern, std::string_view text) const override;

    [[nodiscard]] bool case_insensitive_weights() const override { return case_insensitive_weights_; }

    size_t sort_key(MutableBytes key, std::string_view text) const override;
    size_t sort_key_stream(MutableBytes key, ByteInStream& in) const override;
    size_t sort_key_stream_n(MutableBytes key, ByteInStream& in, size_t length) const override;
    [[nodiscard]] size_t max_sort_key_length(size_t length) const override { return length; }

    [[nodiscard]] double float_key(std::string_view text, size_t digits) const override;
    [[nodiscard]] std::string string_for_float_key(double value, size_t digits) const override;
    [[nodiscard]] uint32_t hash(std::string_view text) const override;

private:
    size_t map_char(std::span<char> out, std::string_view text, target_case to) const override;
    size_t map_case_stream(ByteOutStream& out, ByteInStream& in, target_case to) const override;
    [[nodiscard]] Bytes first_key_level(Bytes key) const override { return key; }

    [[nodiscard]] bool starts_in(uint8_t wanted_class, std::string_view text) const;
    [[nodiscard]] uint8_t weight(char byte) const { return weights_[static_cast<uint8_t>(byte)]; }
    [[nodiscard]] const ByteMap& case_map(target_case to) const { return to == target_case::upper ? upper_ : lower_; }
    [[nodiscard]] char byte_of_weight(uint8_t wanted) const;
    [[nodiscard]] bool table_collation_check_case() const;

    ByteMap upper_;
    ByteMap lower_;
    ByteMap weights_;
    bool case_insensitive_weights_;
};

}  // namespace qv

#pragma once

#include <optional>

#include "utils/etc/collation.h"
#include "utils/etc/icu_handle.h"
#include "utils/etc/key_writer.h"
#include "utils/etc/locale_cache.h"

namespace qv {

// Leaves comparison, keys, case and classes to ICU, which reads a multi-byte charset as UTF-8. Of a long value ICU sees
// only a window at its start; where windows tie, the bytes decide. Comparisons in memory end with the window.
class IcuCollation final : public Collation {
public:
    // A value of more bytes than this is long.
    static constexpr size_t window_size = 1024;

    IcuCollation(LocaleCache& cache, const CollationInfo& info, const CharsetInfo& charset,
                 IcuHandle<icu::UCollator> collator);

    // False when the options contradict each other and had to be adjusted.
    bool apply_options(const CollationOptions& options);

    [[nodiscard]] bool is_alpha(std::string_view text) const override;
    [[nodiscard]] bool is_digit(std::string_view text) const override;
    [[nodiscard]] bool is_space(std::string_view text) const override;

    [[nodiscard]] int compare_n(std::string_view left, std::string_view right) const override;
    [[nodiscard]] int compare_streams(ByteInStream& left, ByteInStream& right) const override;
    [[nodiscard]] int compare_streams_n(ByteInStream& left, size_t left_length, ByteInStream& right,
                                        size_t right_length) const override;
    [[nodiscard]] CharComparison compare_char(std::string_view left, std::string_view right) const override;
    [[nodiscard]] PrefixMatch match_prefix(std::string_view pattern, std::string_view text) const override;

    [[nodiscard]] bool case_insensitive_weights() const override { return false; }

    // The three lay out the key of a long value differently: only keys made by the same one can be compared.
    size_t sort_key(MutableBytes key, std::string_view text) const override;
    size_t sort_key_stream(MutableBytes key, ByteInStream& in) const override;
    size_t sort_key_stream_n(MutableBytes key, ByteInStream& in, size_t length) const override;
    [[nodiscard]] size_t max_sort_key_length(size_t length) const override { return 2 * length; }

    [[nodiscard]] double float_key(std::string_view text, size_t digits) const override;
    [[nodiscard]] std::string string_for_float_key(double /*value*/, size_t /*digits*/) const override { return {}; }
    [[nodiscard]] uint32_t hash(std::string_view text) const override;

private:
    // What ICU is shown of a value.
    struct Window {
        std::string_view text;
        bool is_long;
    };

    size_t map_char(std::span<char> out, std::string_view text, target_case to) const override;
    size_t map_case_stream(ByteOutStream& out, ByteInStream& in, target_case to) const override;
    [[nodiscard]] Bytes first_key_level(Bytes key) const override;

    void set_attribute(icu::attribute attribute, icu::attribute_value value);
    [[nodiscard]] std::optional<char32_t> decode_char(std::string_view text) const;

    // `start` is the whole value or, of a long one, more than window_size bytes.
    [[nodiscard]] Window window_of(std::string_view start) const;

    [[nodiscard]] int collation_compare(Window left, Window right) const;
    [[nodiscard]] static int collation_binary_compare(Window left, Window right);
    [[nodiscard]] int compare_in_icu(std::string_view left, std::string_view right) const;

    // False, leaving the key as it was, when the text is not final and ICU needs more of it.
    bool collation_sort_key_prefix(KeyWriter& key, std::string_view text, bool is_final) const;

    LocaleCache& cache_;
    const IcuEntryTable& icu_;
    IcuHandle<icu::UCollator> collator_;
    const Utf16Table* byte_table_;  // null for a multi-byte charset
};

}  // namespace qv

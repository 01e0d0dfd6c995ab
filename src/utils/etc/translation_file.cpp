// Reads tarnel.cvf. Its numbers are little-endian, and each text is a length byte, at least 1, and that many bytes:
//
//   u32   offset of the matrix
//   text  information, which holds the version mark
//   u32   number of charsets, N
//   N     texts: their names
//
// The matrix is N rows (sources) of N cells (targets). A cell is a u32 whose top two bits are zero when the pair has no
// table; its other bits are the offset of the table's 128 bytes.

#include <array>
#include <string_view>

#include "utils/bytes.h"
#include "utils/etc/byte_tables.h"
#include "utils/os/file.h"
#include "utils/product_files.h"

namespace qv {
namespace {

constexpr std::string_view version_mark = "version=2;";
constexpr uint32_t cell_offset_mask = 0x3FFF'FFFF;
constexpr uint64_t offset_limit = uint64_t{1} << 31;

class TranslationFile {
public:
    explicit TranslationFile(const char* path) : file_{file_open(path, file_mode::read)} {}

    std::optional<UpperBytes> read_table(const CharsetInfo& target, const CharsetInfo& source) {
        const auto matrix_offset = read_u32();
        const auto information = read_text();
        if (!matrix_offset || !information || information->find(version_mark) == std::string_view::npos) {
            return std::nullopt;
        }
        const auto cell_number = find_cell(target, source);
        if (!cell_number || *cell_number >= offset_limit || !seek(*matrix_offset + *cell_number * sizeof(uint32_t))) {
            return std::nullopt;
        }
        const auto cell = read_u32();
        UpperBytes table{};
        if (!cell || *cell <= cell_offset_mask || !seek(*cell & cell_offset_mask) || !read(table)) return std::nullopt;
        return table;
    }

private:
    // Reads the names until both charsets have been met.
    std::optional<uint64_t> find_cell(const CharsetInfo& target, const CharsetInfo& source) {
        const uint64_t count = read_u32().value_or(0);
        std::optional<uint64_t> row;
        std::optional<uint64_t> column;
        for (uint64_t position = 0; position < count; ++position) {
            const auto name = read_text();
            if (!name) break;
            const CharsetInfo* charset = charset_by_name(*name);
            if (charset == &source) row = position;
            if (charset == &target) column = position;
            if (row && column) return *row * count + *column;
        }
        return std::nullopt;
    }

    bool seek(uint64_t offset) { return offset < offset_limit && file_seek(file_, static_cast<int64_t>(offset)); }
    bool read(MutableBytes buffer) { return file_read(file_, buffer) == buffer.size(); }

    std::optional<uint32_t> read_u32() {
        std::array<uint8_t, sizeof(uint32_t)> bytes{};
        return read(bytes) ? std::optional{le_get_u32(bytes.data())} : std::nullopt;
    }

    // Good until the next text is read.
    std::optional<std::string_view> read_text() {
        uint8_t length = 0;
        if (!read({&length, 1}) || length == 0) return std::nullopt;
        const MutableBytes text = std::span{text_}.first(length);
        return read(text) ? std::optional{terminated_text_of(text)} : std::nullopt;
    }

    File file_;
    std::array<uint8_t, UINT8_MAX> text_{};
};

}  // namespace

std::optional<UpperBytes> cvf_read_table(const CharsetInfo& target, const CharsetInfo& source) {
    const auto path = product_file_find("tarnel.cvf");
    return path ? TranslationFile{path->c_str()}.read_table(target, source) : std::nullopt;
}

}  // namespace qv

// The converters between charsets, over text from outside: in pieces that end anywhere, into output windows of any
// size, each an exact block so that a write past it is caught. A call must convert, consume or ask for more room.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "utils/etc/converter_slot.h"
#include "utils/etc/locale_cache.h"

namespace {

using namespace qv;

constexpr size_t max_window = 64;
constexpr size_t max_piece = 64;

LocaleCache& locale() {
    static LocaleCache* const cache = new LocaleCache;
    return *cache;
}

const CharsetInfo* pick_charset(FuzzedDataProvider& input) {
    const auto table = charset_table();
    const size_t index = input.ConsumeIntegralInRange<size_t>(0, table.size());
    return index < table.size() ? &table[index] : nullptr;
}

// Calls the converter until the input is used up, as the library's streams do. A call that makes no progress with
// room to spare would have its caller loop for ever.
void convert_in_pieces(Converter& converter, FuzzedDataProvider& input, const std::vector<uint8_t>& text) {
    size_t window = input.ConsumeIntegralInRange<size_t>(1, max_window);
    const size_t piece_size = input.ConsumeIntegralInRange<size_t>(1, max_piece);
    Bytes rest{text};
    for (int stalls = 0;;) {
        const Bytes whole_piece = rest.first(std::min(piece_size, rest.size()));
        const bool flush = whole_piece.size() == rest.size();
        Bytes piece = whole_piece;
        auto* block = static_cast<uint8_t*>(std::malloc(window));
        MutableBytes out{block, window};
        const convert_result result = converter.convert(out, piece, flush);
        std::free(block);
        if (out.size() > window || piece.size() > whole_piece.size()) std::abort();
        const bool progress = out.size() < window || piece.size() < whole_piece.size();
        rest = rest.subspan(whole_piece.size() - piece.size());
        if (failed(result)) return;
        if (result == convert_result::output_full) {
            if (!progress) window *= 2;
            if (window > 64 * max_window) std::abort();
            continue;
        }
        if (flush && piece.empty()) return;
        stalls = progress ? 0 : stalls + 1;
        if (stalls > 2) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input{data, size};
    const CharsetInfo* target = pick_charset(input);
    const CharsetInfo* source = pick_charset(input);
    const size_t whole_room = input.ConsumeIntegralInRange<size_t>(0, 256);
    const std::vector<uint8_t> text = input.ConsumeBytes<uint8_t>(input.remaining_bytes() / 2 + 1);

    ConverterSlot slot{locale(), target, source};
    std::vector<char> room(whole_room);
    const Conversion whole = slot.convert(room, text_of(text));
    if (whole.produced > room.size()) std::abort();

    slot.converter().reset();
    convert_in_pieces(slot.converter(), input, text);
    return 0;
}

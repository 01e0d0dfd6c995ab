#include "utils/etc/charset_support.h"
#include "utils/etc/converting_stream.h"

namespace qv::test {
namespace {

TEST(MemoryStreams, EndOnlyWhenATransferFallsShort) {
    std::array<uint8_t, 8> buffer{};
    MemoryInStream in{bytes_of("abcdefghij")};
    EXPECT_EQ(stream_read(buffer, in), 8U);
    EXPECT_FALSE(in.at_end());
    EXPECT_EQ(stream_read(buffer, in), 2U);
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(read_byte(in), std::nullopt);

    MemoryOutStream exact{buffer};
    EXPECT_EQ(stream_write(bytes_of("12345678"), exact), 8U);
    EXPECT_FALSE(exact.at_end());

    MemoryOutStream out{buffer};
    EXPECT_EQ(stream_write(bytes_of("abcdefghij"), out), 8U);
    EXPECT_TRUE(out.at_end());
    EXPECT_EQ(stream_write(bytes_of("k"), out), 0U);
    EXPECT_EQ(text_of(buffer), "abcdefgh");
}

TEST(ByteStreams, SkipAndCopyCrossWindowsAndBlocks) {
    const std::string text = repeated("0123456789abc", 1100);
    WindowedInStream windowed{text, 7};
    UnbufferedInStream unbuffered{text};
    for (ByteInStream* in : std::array<ByteInStream*, 2>{&windowed, &unbuffered}) {
        WindowedOutStream out{5};
        EXPECT_EQ(in->skip(4100), 4100U);
        in->copy_to(out, 5000);
        EXPECT_EQ(out.text(), text.substr(4100, 5000));
        EXPECT_EQ(in->skip(SIZE_MAX), text.size() - 9100);
        EXPECT_TRUE(in->at_end());
    }
}

TEST(ByteStreams, ACopyIntoAFullOutputLeavesTheRestUnread) {
    std::array<uint8_t, 4> buffer{};
    MemoryInStream in{bytes_of("abcdefg")};
    MemoryOutStream out{buffer};
    in.copy_to(out, 100);
    EXPECT_EQ(text_of(buffer), "abcd");
    EXPECT_EQ(read_all(in, 10), "efg");
}

class ConvertingStreams : public WithoutIcu {
protected:
    // Each ends inside a character.
    const std::string narrow = repeated("a\u20AC\U0001F600", 300) + "\xE2\x82";
    const std::string wide = repeated(utf16(u"a\u20AC\U0001F600"), 300) + utf16(u"\uFFFD");

    ConverterSlot decoder{cache, &cache.utf16_charset(), &cache.utf8_charset()};
    ConverterSlot encoder{cache, &cache.utf8_charset(), &cache.utf16_charset()};
};

TEST_F(ConvertingStreams, ReadsOfAnySizeDeliverEverythingFromAnySource) {
    for (const size_t per_read : {1, 3, 100, 10'000}) {
        WindowedInStream windowed{narrow, 5};
        UnbufferedInStream unbuffered{narrow};
        for (ByteInStream* source : std::array<ByteInStream*, 2>{&windowed, &unbuffered}) {
            decoder.converter().reset();
            ConvertingInStream in{decoder, *source};
            EXPECT_TRUE(read_all(in, per_read) == wide) << per_read;
            EXPECT_TRUE(in.at_end());
            EXPECT_EQ(std::pair(in.consumed_total(), in.produced_total()), std::pair(narrow.size(), wide.size()));
        }
    }
}

TEST_F(ConvertingStreams, WritesOfAnySizeReachAnyTargetOnceTheStreamIsDestroyed) {
    for (const size_t per_write : {1, 3, 10'000}) {
        WindowedOutStream windowed{5};
        UnbufferedOutStream unbuffered{7};
        for (ByteOutStream* target : std::array<ByteOutStream*, 2>{&windowed, &unbuffered}) {
            ConvertingOutStream out{decoder, *target};
            EXPECT_EQ(out.write({}), 0U);
            for (size_t at = 0; at < narrow.size(); at += per_write) {
                const std::string piece = narrow.substr(at, per_write);
                ASSERT_EQ(out.write(bytes_of(piece)), piece.size());
            }
        }
        EXPECT_TRUE(windowed.text() == wide) << per_write;
        EXPECT_TRUE(unbuffered.text == wide) << per_write;
    }
}

TEST_F(ConvertingStreams, FinishingAStreamLosesNothingThatItHadAccepted) {
    WindowedOutStream target{1};
    {
        ConvertingOutStream out{decoder, target};
        EXPECT_EQ(out.write(bytes_of("ab")), 2U);
        out.finish();
        EXPECT_EQ(out.write(bytes_of("c")), 0U);
    }
    EXPECT_EQ(target.text(), utf16(u"ab"));
}

TEST_F(ConvertingStreams, ADrainEndsACharacterThatTheLastWriteLeftOpen) {
    ConverterSlot lossy{cache, &charset("euc-kr"), &cache.utf16_charset()};
    WindowedOutStream target{100};
    ConvertingOutStream out{lossy, target};
    const std::string text = utf16(u"ab") + "\x3D\xD8";
    EXPECT_EQ(out.write(bytes_of(text)), text.size());
    EXPECT_EQ(target.text(), "ab");
    out.drain(false);
    EXPECT_EQ(target.text(), "ab\xAF\xFE");
    EXPECT_FALSE(out.at_end());
}

TEST_F(WithIcu, ADrainReportsACutCharacterEvenWhenHeldOutputFillsTheWindow) {
    ConverterSlot decoder{cache, &cache.utf16_charset(), &charset("cp932")};
    WindowedOutStream target{1};
    ConvertingOutStream out{decoder, target};
    EXPECT_EQ(out.write(bytes_of("a\x83")), 2U);
    out.drain(false);
    EXPECT_EQ(out.worst(), convert_result::truncated);
}

TEST_F(ConvertingStreams, AFullTargetFinishesTheStream) {
    std::array<uint8_t, 10> buffer{};
    MemoryOutStream memory{buffer};
    UnbufferedOutStream unbuffered{3, buffer.size()};
    for (ByteOutStream* target : std::array<ByteOutStream*, 2>{&memory, &unbuffered}) {
        decoder.converter().reset();
        ConvertingOutStream out{decoder, *target};
        EXPECT_LT(out.write(bytes_of(narrow)), narrow.size());
        EXPECT_TRUE(out.at_end());
        EXPECT_EQ(out.written_total(), buffer.size());
        EXPECT_EQ(out.worst(), convert_result::ok);
    }
    EXPECT_EQ(text_of(buffer), wide.substr(0, buffer.size()));
    EXPECT_EQ(unbuffered.text, text_of(buffer));
}

TEST_F(ConvertingStreams, AFailedConversionFinishesTheStreamAndIsKept) {
    const std::string text = utf16(u"ab\xDC00z");
    WindowedInStream source{text, 4};
    ConvertingInStream in{encoder, source};
    EXPECT_EQ(read_all(in, 100), "ab");
    EXPECT_EQ(in.worst(), convert_result::unmappable);

    WindowedOutStream target{100};
    ConvertingOutStream out{encoder, target};
    EXPECT_EQ(out.write(bytes_of(text)), 0U);
    EXPECT_EQ(out.write(bytes_of(utf16(u"more"))), 0U);
    EXPECT_EQ(out.worst(), convert_result::unmappable);
}

}  // namespace
}  // namespace qv::test

#include "utils/message_format.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::string_view_literals;

TEST(MessageFormat, FillsPlaceholders) {
    struct Case {
        std::string_view text;
        std::vector<MsgArg> arguments;
        std::string_view expected;
    };
    const Case cases[] = {
        {"%1!d! of %2", {5, "x"}, "5 of x"},
        {"%2!s! %1!at!", {"a", "b"}, "b a"},
        {"%1 and %1", {"a"}, "%1 and a"},
        {"%3", {"a", 7, "c"}, "c"},
        {"100%% %0 %x %", {}, "100% %0 %x %"},
        {"%%1", {"a"}, "%1"},
        {"%1%2", {"50%% 5%", "%1"}, "50% 5%%1"},
        {"%1!4x! %2!8x! %3!8x!", {0x12ABC, 255, -1}, "2abc 000000ff ffffffff"},
        {"%1!lld! %2!llu!", {-5, UINT64_MAX}, "-5 18446744073709551615"},
        {"%1!u! %2!lu! %3!ld!", {-1, 0x1'0000'0002, 4294967295U}, "4294967295 2 -1"},
        {"%1!c!%2!c!|", {0x141, 0}, "A|"},
        {"%1!q!", {"a"}, "a!q!"},
        {"%1 %2", {static_cast<const char*>(nullptr)}, "??? ???"},
        {"%1 %2!d!", {1234, "text"}, "??? ???"},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(msg_format(out, c.text, c.arguments), c.expected.size()) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(MessageFormat, CutsAnywhereWithoutOverrunning) {
    const std::string whole = "a-value-00ff";
    for (size_t size = 0; size <= whole.size() + 1; ++size) {
        std::string out(whole.size() + 2, '#');
        const size_t length = msg_format_va({out.data(), size}, "a-%1-%2!4x!", "value", 255);
        const std::string written = size == 0 ? "" : whole.substr(0, size - 1) + '\0';
        EXPECT_EQ(out, written + std::string(out.size() - size, '#'));
        EXPECT_EQ(length, size == 0 ? 0 : size - 1);
    }
}

TEST(MessageFormat, TakesStringsFromAnArrayUpToTheFirstMissingOne) {
    const char* const strings[] = {"a", nullptr, "c"};
    char out[32];
    msg_format_argv(out, "%3 %2 %1!d!", strings);
    EXPECT_STREQ(out, "??? ??? a");
    msg_format_argv(out, "%3 %4", strings);
    EXPECT_STREQ(out, "c ???");
}

TEST(MessageFormat, ReadsNothingBeyondABlock) {
    char out[32];
    msg_format_block(out, "%1,%2,%3,%4", "a\0\0c\0"sv);
    EXPECT_STREQ(out, "a,,c,???");
    msg_format_block(out, "%1,%2,%3", "a\0cut here"sv.substr(0, 5));
    EXPECT_STREQ(out, "a,cut,???");
}

}  // namespace
}  // namespace qv

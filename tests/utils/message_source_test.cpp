#include "utils/message_source.h"

#include <cerrno>
#include <thread>

#include <gmock/gmock.h>

#include "support/environment.h"
#include "support/leaks.h"
#include "utils/date_names.h"
#include "utils/etc/locale_cache.h"
#include "utils/language_message_source.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

using namespace std::string_view_literals;

std::string stored_form(std::u16string_view text) {
    const std::u16string counted = static_cast<char16_t>(text.size()) + std::u16string{text};
    return {reinterpret_cast<const char*>(counted.data()), counted.size() * sizeof(char16_t)};
}

// Writes the English library into the current directory as another language's, with one text replaced by another of
// the same length.
void write_language(std::string_view code, std::u16string_view english, std::u16string_view replacement) {
    std::string library = test::read_file(test::build_path("bin\\qvlgen10.dll"));
    const std::string from = stored_form(english);
    const size_t position = library.find(from);
    ASSERT_NE(position, std::string::npos);
    test::write_file(msg_resource_dll_name(code), library.replace(position, from.size(), stored_form(replacement)));
}

// Holds one narrow text.
class OneTextProvider final : public MessageProvider {
public:
    OneTextProvider(msg number, std::string text) : number_{number}, text_{std::move(text)} {}

    bool open(const char*) override { return true; }
    void close() override {}
    qv::module_handle module_handle() const override { return nullptr; }
    bool has_wide_text() const override { return false; }
    size_t get_text_wide(msg, std::span<char>) const override { return 0; }
    std::string file_name(std::string_view) const override { return {}; }
    const CharsetInfo* charset() const override { return charset_by_name("windows-1252"); }
    size_t get_text(msg number, std::span<char> out) const override {
        const size_t length = number == number_ ? text_.copy(out.data(), out.size() - 1) : 0;
        out[length] = '\0';
        return length;
    }

private:
    msg number_;
    std::string text_;
};

class Messages : public testing::Test {
protected:
    test::LeakCheck leaks{&qv_checked_state};
    LocaleCache locale;
    LanguageMessageSource source{locale};
};

TEST_F(Messages, ComeFromTheEnglishLibrary) {
    ASSERT_EQ(msg_source_load_language(source), msg_load_result::loaded);
    EXPECT_EQ(source.providers().size(), 1U);
    EXPECT_EQ(msg_text(source, msg::log_open_failed, "x.log", "why"), "The log file \"x.log\" cannot be opened: why");

    MessageBuffer text;
    msg_get_argv(source, msg::log_open_failed, text, "a\0b"sv);
    EXPECT_STREQ(text.data(), "The log file \"a\" cannot be opened: b");
    msg_get_for_errno(source, ENOSPC, text);
    EXPECT_STREQ(text.data(), "The disk is full.");
    msg_get_for_errno(source, 999, text);
    EXPECT_STREQ(text.data(), "The system reported error 999.");

    for (const uint32_t unknown : {1U, 0x1'0000U + 5000}) {
        EXPECT_EQ(msg_get(source, static_cast<msg>(unknown), text), 0U);
        EXPECT_STREQ(text.data(), "");
    }

    msg_source_unload_providers(source);
    EXPECT_FALSE(source.loaded());
    EXPECT_EQ(msg_text(source, msg::day_sunday), "");
}

TEST_F(Messages, PreferTheChosenLanguageAndFallBackToEnglish) {
    ASSERT_EQ(msg_source_load_language(source, "german"), msg_load_result::loaded);
    EXPECT_EQ(source.language(), &english_language());

    write_language("de", u"Monday", u"Montag");
    ASSERT_EQ(msg_source_load_language(source, "german"), msg_load_result::loaded);
    EXPECT_EQ(msg_text(source, msg::day_monday), "Monday") << "a loaded source stays as it is";

    msg_source_unload_providers(source);
    ASSERT_EQ(msg_source_load_language(source, "german"), msg_load_result::loaded);
    EXPECT_EQ(source.language(), language_by_name("de"));
    EXPECT_EQ(source.providers().size(), 2U);
    EXPECT_EQ(msg_text(source, msg::day_monday), "Montag");
}

TEST_F(Messages, RefuseALibraryOfAnEarlierVersionOrAGarbledOne) {
    const LanguageInfo& german = *language_by_name("de");
    const std::pair<std::u16string_view, msg_load_result> versions[] = {
        {u"1   ", msg_load_result::version_mismatch}, {u"10.0", msg_load_result::version_mismatch},
        {u"0099", msg_load_result::version_mismatch}, {u"0100", msg_load_result::loaded},
        {u"0000", msg_load_result::loaded},           {u"none", msg_load_result::loaded},
    };
    for (const auto& [version, expected] : versions) {
        write_language("de", u"1000", version);
        DllMessageProvider provider;
        EXPECT_EQ(msg_provider_load(provider, german), expected);
        EXPECT_EQ(provider.loaded(), expected == msg_load_result::loaded);
    }
    test::write_file("qvlgde10.dll", test::read_file("qvlgde10.dll").substr(0, 300));
    DllMessageProvider provider;
    EXPECT_EQ(msg_provider_load(provider, german), msg_load_result::not_found);
}

TEST_F(Messages, ReportTheChosenLanguagesFailureWhenEnglishFailsToo) {
    write_language("de", u"1000", u"0009");
    test::set_environment("PATH", "");
    EXPECT_EQ(msg_source_load_language(source, "german"), msg_load_result::version_mismatch);
    EXPECT_EQ(msg_source_load_language(source), msg_load_result::not_found);
    EXPECT_FALSE(source.loaded());
}

TEST_F(Messages, ReachEachSharingSourceInItsOwnCharset) {
    write_language("de", u"Monday", u"ÄЖnday");
    ASSERT_EQ(msg_source_load_language(source, "german"), msg_load_result::loaded);
    MessageSource connection{locale};
    connection.set_providers(source.providers());
    connection.set_client_charset(&locale.utf8_charset());

    EXPECT_EQ(msg_text(source, msg::day_monday), "\xC4?nday");
    EXPECT_EQ(msg_text(connection, msg::day_monday), "\xC3\x84\xD0\x96nday") << "fetched as UTF-16, so nothing is lost";

    char small[] = "#####";
    EXPECT_EQ(connection.get_text(msg::day_monday, {small, 3}), 2U);
    EXPECT_EQ(std::string_view(small, 4), "\xC3\x84\0#"sv);

    const auto read_often = [&](msg number, std::string_view expected) {
        for (int round = 0; round < 2000; ++round) ASSERT_EQ(msg_text(connection, number), expected);
    };
    std::thread other{read_often, msg::month_september, "September"};
    read_often(msg::day_sunday, "Sunday");
    other.join();
}

TEST_F(Messages, AskTheProvidersInOrderAndCutBeforeFilling) {
    const OneTextProvider first{msg::day_monday, "\xC4" + std::string(299, 'x') + "%1"};
    const OneTextProvider second{msg::day_friday, "\xC4%1"};
    source.set_client_charset(first.charset());
    for (const auto* provider : {&first, &second, &first, &first}) EXPECT_TRUE(source.add_provider(*provider));
    EXPECT_FALSE(source.add_provider(second));

    std::array<char, 1000> text{};
    EXPECT_EQ(source.get_text(msg::day_monday, text), 302U);
    EXPECT_EQ(msg_get(source, msg::day_monday, text, "argument"), 255U);

    source.set_client_charset(&locale.utf8_charset());
    EXPECT_EQ(msg_text(source, msg::day_friday, "!"), "\xC3\x84!");
}

TEST_F(Messages, HoldTheNamesOfDaysAndMonths) {
    ASSERT_EQ(msg_source_load_language(source), msg_load_result::loaded);
    DateNames names{nullptr};
    date_names_load(names, source);
    EXPECT_EQ(names.localised, names.english);
    date_names_unload(names);
    EXPECT_EQ(names.localised, DateNameSet{});
}

std::string load_error(msg_load_result result, const char* language, size_t size = message_size) {
    std::string text(size, '#');
    const size_t length = msg_resource_load_error_text(result, text, language);
    EXPECT_EQ(text.at(length), '\0');
    return text.substr(0, length);
}

TEST(LoadErrorText, IsInTheUsersLanguageFollowedByEnglish) {
    EXPECT_EQ(load_error(msg_load_result::version_mismatch, "no such language"),
              "Language resource file (qvlgen10.dll) version mismatch.");
    EXPECT_EQ(load_error(msg_load_result::not_found, "danish"),
              "Cannot find the language resource file (qvlgda10.dll, qvlgen10.dll).");

    const std::string german = "Die Sprachen-Ressourcedatei (qvlgde10.dll, qvlgen10.dll) konnte nicht gefunden werden.";
    EXPECT_EQ(load_error(msg_load_result::not_found, "german"),
              german + "\r\nCannot find the language resource file (qvlgde10.dll, qvlgen10.dll).");
    EXPECT_EQ(load_error(msg_load_result::not_found, "german", german.size() + 2), german);
    EXPECT_EQ(load_error(msg_load_result::not_found, "german", german.size() + 4), german + "\r\nC");

    test::set_environment("TWLANG", "russian");
    EXPECT_THAT(load_error(msg_load_result::not_found, nullptr), testing::StartsWith("\xCD\xE5 \xF3\xE4\xE0"));
    EXPECT_THAT(load_error(msg_load_result::not_found, "ja"), testing::StartsWith("\x8C\xBE\x8C\xEA"));
}

}  // namespace
}  // namespace qv

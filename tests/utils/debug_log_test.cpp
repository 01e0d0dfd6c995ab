/*
 * Tests the debug log through a fixture that is itself the owner its clients ask for the file
 * list, messages, date names and hook. Clients that name the same absolute path share one entry in
 * `files`, which opens its file at the first line written and leaves with its last client. Most
 * results are read back from disk with the times masked, or from the lines the hook has collected.
 */
#include "utils/debug_log.h"

#include <regex>
#include <thread>

#include <gmock/gmock.h>

#include "support/environment.h"
#include "support/leaks.h"
#include "support/message_boxes.h"
#include "utils/date_names.h"
#include "utils/debug_log_file.h"
#include "utils/etc/locale_cache.h"
#include "utils/language_message_source.h"
#include "utils/message_ids.h"
#include "utils/os/file.h"

namespace qv {
namespace {

using testing::ElementsAre;

// The file with its dates and times replaced by the words DATE and TIME.
std::string read_log(const std::string& path) {
    // Masking keeps the shape under test while the clock runs: "Thu Jan 01 2026 09:05:07" is
    // compared as "DATE TIME".
    const std::string text = std::regex_replace(test::read_file(path), std::regex{R"(\d\d:\d\d:\d\d)"}, "TIME");
    return std::regex_replace(text, std::regex{R"([A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d{4})"}, "DATE");
}

// Written once each time a file is opened, so a second copy in a file means that it was closed in
// between.
const std::string header = "\r\nDATE TIME\r\n";

class DebugLog : public testing::Test, public DebugLogOwner {
protected:
    // The date names are read out of the messages, so the messages have to be loaded first.
    void SetUp() override {
        ASSERT_EQ(msg_source_load_language(messages), msg_load_result::loaded);
        date_names_load(names, messages);
    }

    c_client_log& log_files() override { return files; }
    const MessageSource& log_messages() const override { return messages; }
    const DateNames& log_date_names() const override { return names; }
    bool has_debug_hook() const override { return hooked; }
    // Keeps a copy of the text, so the tests can look at it after the call.
    void call_debug_hook(void* context, const char* text) override {
        hook_context = context;
        hook_lines.emplace_back(text);
    }

    Ref<DebugLogClient> log_to(const char* file) { return debug_log_client_create({.log_file = file}, *this); }

    // The order of these members matters: `messages` is constructed from `locale` and must be
    // destroyed before it.
    LocaleCache locale;
    LanguageMessageSource messages{locale};
    DateNames names{nullptr};
    c_client_log files;
    bool hooked = false;
    void* hook_context = nullptr;
    std::vector<std::string> hook_lines;
};

TEST_F(DebugLog, AppendsADateAndThenTimedLines) {
    test::write_file("a.log", "old");
    const auto log = log_to("a.log");
    // Creating a client writes nothing; the header comes with the first line.
    EXPECT_EQ(read_log("a.log"), "old");

    log->write("first");
    log->set_connection_number(7);
    // An empty text still makes a line. The number is padded to five places, and UINT32_MAX below,
    // being longer, is written whole.
    log->write("");
    log->write("ended\n");
    // One final \n is taken off before \r\n is added, so the \r given here stays and the line ends
    // in \r\r\n.
    log->write("crlf\r\n");
    log->set_connection_number(UINT32_MAX);
    log->write(msg::errno_other, 3);
    EXPECT_EQ(read_log("a.log"), "old" + header +
                                     "TIME first\r\n"
                                     "TIME [    7] \r\n"
                                     "TIME [    7] ended\r\n"
                                     "TIME [    7] crlf\r\r\n"
                                     "TIME [4294967295] The system reported error 3.\r\n");
}

TEST_F(DebugLog, SharesAFileByItsAbsolutePathUntilItsLastClientGoes) {
    const test::LeakCheck leaks{&qv_checked_state};
    auto first = log_to("a.log");
    auto second = log_to(".\\x\\..\\a.log");
    EXPECT_EQ(std::ranges::distance(files.files), 1);
    {
        // Paths are compared by case, so this client gets an entry of its own. The block drops it
        // again before anything is written.
        const auto other_case = log_to("A.log");
        EXPECT_EQ(std::ranges::distance(files.files), 2);
    }
    first->write("one");
    // The second client keeps the file open, which is why "two" follows without a new header.
    first.reset();
    second->write("two");
    second.reset();
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(read_log("a.log"), header + "TIME one\r\nTIME two\r\n");
    EXPECT_EQ(std::remove("a.log"), 0) << "the file is closed";
}

TEST_F(DebugLog, IsOnWithAFileTheDebugSettingOrAHook) {
    const auto quiet = debug_log_client_create({}, *this, &files);
    EXPECT_FALSE(debug_log_enabled(quiet.get()));
    EXPECT_TRUE(debug_log_enabled(log_to("a.log").get()));
    EXPECT_TRUE(debug_log_enabled(debug_log_client_create({.debug = true}, *this).get()));

    // The hook is asked for at each call, so a client created before it was set is now on. A
    // client without an owner stays off.
    hooked = true;
    EXPECT_TRUE(debug_log_enabled(quiet.get()));
    EXPECT_FALSE(debug_log_enabled(nullptr));
    EXPECT_FALSE(debug_log_enabled(debug_log_client_new().get()));

    debug_log_write(nullptr, "lost");
    debug_log_write(debug_log_client_new().get(), "lost");
    debug_log_write(quiet.get(), "as it is");
    // A size of 6 holds the four letters of "room", a line break and the terminator. "tight" fills
    // it with its terminator and gets no break, and "ended\n" has one already.
    debug_log_text(quiet.get(), "room", 6);
    debug_log_text(quiet.get(), "tight", 6);
    debug_log_text(quiet.get(), "ended\n");
    EXPECT_THAT(hook_lines, ElementsAre("as it is", "room\n", "tight", "ended\n"));
    EXPECT_EQ(hook_context, &files);
}

TEST_F(DebugLog, ComplainsAtEveryLineUntilTheFileOpens) {
    const test::MessageBoxes boxes;
    hooked = true;
    const auto log = log_to("missing\\a.log");
    log->write("one");
    log->write("two");
    ASSERT_TRUE(file_mkdir("missing"));
    log->write("three");

    // Both failed lines brought up a box. The third finds the directory and opens the file; the
    // first two reach the hook but are not made up for in the file.
    ASSERT_EQ(boxes.shown().size(), 2U);
    EXPECT_THAT(boxes.shown()[1].text,
                testing::EndsWith("missing\\a.log\" cannot be opened: " + msg_text(messages, msg::errno_not_found)));
    EXPECT_EQ(boxes.shown()[1].caption, msg_text(messages, msg::log_error_caption));
    EXPECT_THAT(hook_lines, ElementsAre("one", "two", "three"));
    EXPECT_EQ(read_log("missing\\a.log"), header + "TIME three\r\n");
}

TEST_F(DebugLog, IsNotCreatedWithoutMemory) {
    const test::LeakCheck leaks{&qv_checked_state};
    // Fails the first allocation, then the second; either way there must be no client and nothing
    // left behind.
    for (const int passing : {0, 1}) {
        const test::FailingAllocation failure{qv_checked_state, passing};
        EXPECT_FALSE(log_to("a.log"));
    }
}

TEST_F(DebugLog, BroadcastsToEveryFileWithoutMemoryHookOrBox) {
    const test::MessageBoxes boxes;
    hooked = true;
    // The middle file cannot be opened, and must neither keep the broadcast from the third nor
    // bring up a box. The number given to the first client does not appear in the broadcast line.
    const std::array logs{log_to("a.log"), log_to("missing\\b.log"), log_to("c.log")};
    logs[0]->set_connection_number(7);

    testing::internal::CaptureStdout();
    const int64_t allocations = qv_checked_state.allocations;
    debug_log_broadcast(files, "to all");
    EXPECT_EQ(qv_checked_state.allocations, allocations);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to all\n");

    for (const char* path : {"a.log", "c.log"}) EXPECT_EQ(read_log(path), header + "TIME to all\r\n");
    EXPECT_TRUE(hook_lines.empty());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DebugLog, KeepsTheLinesOfManyThreadsWhole) {
    constexpr int thread_count = 4;
    constexpr int lines_each = 100;
    // Keeps the file open throughout. Without it the file could close whenever the threads' last
    // client goes, and reopening would add another header.
    const auto keeper = log_to("a.log");
    {
        // The threads are joined at the end of this block, before the file is read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < thread_count; ++i) {
            threads.emplace_back([this] {
                for (int line = 0; line < lines_each; ++line) log_to("a.log")->write("line");
            });
        }
    }
    std::string expected = header;
    for (int line = 0; line < thread_count * lines_each; ++line) expected += "TIME line\r\n";
    EXPECT_EQ(read_log("a.log"), expected);
}

}  // namespace
}  // namespace qv

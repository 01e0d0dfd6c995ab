// This program is not linked to the DLL, so that it can load and unload it.
#include <windows.h>

#include <malloc.h>

#include <cstring>

#include <thread>

#include <gmock/gmock.h>

#include "qvlib.h"
#include "support/environment.h"
#include "support/leaks.h"
#include "support/message_boxes.h"
#include "support/scripted_peer.h"

namespace qv::test {
namespace {

using testing::HasSubstr;

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path = "qvlib10.dll") : module_{LoadLibraryA(path)} {}
    ~LoadedLibrary() { FreeLibrary(module_); }

private:
    template <class Function>
    Function* entry(const char* name) const {
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    HMODULE module_;

public:
    decltype(db_init)* const init = entry<decltype(db_init)>("db_init");
    decltype(db_fini)* const fini = entry<decltype(db_fini)>("db_fini");
    decltype(db_string_connect)* const connect = entry<decltype(db_string_connect)>("db_string_connect");
    decltype(sqlerror_message)* const message = entry<decltype(sqlerror_message)>("sqlerror_message");
};

// Starts the library with its threads and a connection, and stops it.
void use_library_once(ScriptedPeer& peer) {
    const LoadedLibrary library;
    SQLCA sqlca{};
    peer.serve([](Conversation& server) { server.accept_login(); });
    ASSERT_EQ(library.init(&sqlca), 1);
    EXPECT_EQ(library.connect(&sqlca, peer.connection_string().c_str()), 1) << sqlca.sqlcode;
    EXPECT_EQ(library.fini(&sqlca), 1);
}

void use_library_from_threads(ScriptedPeer& peer) {
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < 8; ++round) use_library_once(peer);
        });
    }
}

TEST(Loading, ThreadsMayLoadStartStopAndUnloadAtWill) {
    ScriptedPeer peer;
    use_library_once(peer);
    use_library_from_threads(peer);
    EXPECT_EQ(GetModuleHandleA("qvlib10.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("qvlgen10.dll"), nullptr);
}

TEST(Loading, NoBlockOrHandleOutlastsTheLastFini) {
    ScriptedPeer peer;
    const LoadedLibrary stays_loaded;
    const LeakCheck leaks{dll_checked_state()};
    use_library_once(peer);
    use_library_from_threads(peer);
}

// The C runtime's heap is shared with the DLL, and also holds what the DLL's own counters never see.
size_t runtime_heap_in_use() {
    size_t bytes = 0;
    for (_HEAPINFO block{}; _heapwalk(&block) == _HEAPOK;) {
        if (block._useflag == _USEDENTRY) bytes += block._size;
    }
    return bytes;
}

TEST(Loading, AnUnloadGivesBackWhatTheLoadTook) {
    const auto load_and_unload = [] {
        const LoadedLibrary library;
        SQLCA sqlca{};
        EXPECT_EQ(library.init(&sqlca), 1);
        EXPECT_EQ(library.fini(&sqlca), 1);
    };
    // The system's own libraries keep what they allocate at their first use.
    load_and_unload();
    const size_t before = runtime_heap_in_use();
    ASSERT_NE(before, 0U);
    for (int round = 0; round < 4; ++round) load_and_unload();
    EXPECT_EQ(runtime_heap_in_use(), before);
}

// Writes the English library beside the program with one text replaced. Blanks pad the replacement to the length of
// the original, which the library's layout needs.
void write_english_library(std::u16string_view original, std::u16string_view replacement) {
    const auto stored_form = [&original](std::u16string_view text) {
        std::u16string counted = static_cast<char16_t>(original.size()) + std::u16string{text};
        counted.resize(original.size() + 1, u' ');
        return std::string{reinterpret_cast<const char*>(counted.data()), counted.size() * sizeof(char16_t)};
    };
    std::string library = read_file(build_path("bin\\qvlgen10.dll"));
    const size_t position = library.find(stored_form(original));
    ASSERT_NE(position, std::string::npos);
    write_file("qvlgen10.dll", library.replace(position, stored_form(original).size(), stored_form(replacement)));
}

// So that the DLL finds nothing but what the test puts beside it.
void copy_library_alone() {
    write_file("qvlib10.dll", read_file(build_path("bin\\qvlib10.dll")));
    set_environment("PATH", "");
}

TEST(Loading, WithoutLanguageResourcesTheStartFailsAndSaysWhy) {
    copy_library_alone();
    set_environment("TWLANG", "german");
    const LoadedLibrary library{".\\qvlib10.dll"};
    const MessageBoxes boxes{"qvlib10.dll"};
    const LeakCheck leaks{dll_checked_state()};

    SQLCA sqlca{};
    EXPECT_EQ(library.init(&sqlca), 1);
    EXPECT_EQ(sqlca.sqlcode, -740);
    EXPECT_STREQ(sqlca.sqlstate, "WW024");
    EXPECT_EQ(library.fini(&sqlca), 0);

    set_environment("TWLANG", "english");
    write_english_library(u"1000", u"10");
    EXPECT_EQ(library.init(&sqlca), 1);
    EXPECT_EQ(sqlca.sqlcode, -740);
    EXPECT_THAT(boxes.shown(),
                testing::ElementsAre(
                    testing::Field(&MessageBoxCall::text,
                                   "Die Sprachen-Ressourcedatei (qvlgde10.dll, qvlgen10.dll) konnte nicht gefunden "
                                   "werden.\r\nCannot find the language resource file (qvlgde10.dll, qvlgen10.dll)."),
                    testing::Field(&MessageBoxCall::text, "Language resource file (qvlgen10.dll) version mismatch.")));

    write_file("qvlgen10.dll", read_file(build_path("bin\\qvlgen10.dll")));
    EXPECT_EQ(library.init(&sqlca), 1);
    EXPECT_EQ(sqlca.sqlcode, 0);
    EXPECT_EQ(library.fini(&sqlca), 1);
    EXPECT_EQ(boxes.shown().size(), 2U);
}

// Replaces the text of "not connected", whose SQLCODE is -101.
void use_not_connected_text(std::u16string_view replacement) {
    write_english_library(u"There is no current connection to a database", replacement);
    copy_library_alone();
}

TEST(LanguageText, TakesTheArgumentsInItsOwnOrderAndOnlyThoseInTheirField) {
    use_not_connected_text(u"%2 %1 %3");
    const std::string padding(36, ' ');
    const LoadedLibrary library{".\\qvlib10.dll"};
    SQLCA sqlca{};
    ASSERT_EQ(library.init(&sqlca), 1);
    ASSERT_EQ(sqlca.sqlcode, 0);
    const auto message = [&](uint32_t size = 200) {
        std::string text(size, '?');
        return std::string{library.message(&sqlca, text.data(), size)};
    };

    sqlca.sqlcode = -101;
    std::memcpy(sqlca.sqlerrmc, "a\0b\0", 4);
    sqlca.sqlerrml = 4;
    EXPECT_EQ(message(), "b a ???" + padding);
    EXPECT_EQ(message(4), "b a");

    std::memset(sqlca.sqlerrmc, 'x', sizeof sqlca.sqlerrmc);
    std::memset(sqlca.sqlerrp, 'y', sizeof sqlca.sqlerrp);
    sqlca.sqlerrml = sizeof sqlca.sqlerrmc;
    EXPECT_EQ(message(), "??? " + std::string(70, 'x') + " ???" + padding);
    EXPECT_EQ(library.fini(&sqlca), 1);
}

TEST(LanguageText, IsGivenInTheClientsCharset) {
    if (!in_locale("en_US.UTF-8")) return;
    use_not_connected_text(u"\u00E9\u20AC\u0416");
    const LoadedLibrary library{".\\qvlib10.dll"};
    const std::pair<const char*, const char*> cases[] = {
        {"", "E9 80 3F"},     {"utf8", "C3 A9 E2 82 AC D0 96"}, {"cp850", "82 1A 3F"}, {"cp1251", "65 88 3F"},
        {"koi8", "1A 1A 3F"}, {"euc-kr", "AF FE AF FE 3F"},
    };
    for (const auto& [charset, bytes] : cases) {
        set_environment("TWCHARSET", charset);
        SQLCA sqlca{};
        ASSERT_EQ(library.init(&sqlca), 1);
        sqlca.sqlcode = -101;
        char text[200];
        const std::string message = library.message(&sqlca, text, sizeof text);
        const std::string start = message.substr(0, message.find_last_not_of(' ') + 1);
        EXPECT_EQ(to_hex({start.begin(), start.end()}), bytes) << charset;
        EXPECT_EQ(library.fini(&sqlca), 1);
    }
}

std::string c_program(const std::string& ending, const std::string& connection_string) {
    return build_path("test_programs\\c_program.exe") + " " + ending + " " + connection_string;
}

TEST(CProgram, MayEndWithOrWithoutAFini) {
    ScriptedPeer peer;
    for (const char* ending : {"fini", "exit"}) {
        peer.serve([](Conversation& server) { server.accept_login(); });
        const ProgramResult result = run_program(c_program(ending, peer.connection_string()));
        EXPECT_EQ(result.exit_code, 0U) << ending;
        EXPECT_THAT(result.output, HasSubstr("call ended with 0 00000"));
    }
}

TEST(CProgram, SqlstopPrintsTheMessageAndEndsTheProcess) {
    const ProgramResult result = run_program("cmd /c " + c_program("sqlstop", "FOO=1") + " 2>errors.txt");
    EXPECT_EQ(result.exit_code, UINT32_MAX);
    EXPECT_THAT(result.output, HasSubstr("call ended with -95 08W49"));
    EXPECT_THAT(read_file("errors.txt"), testing::EndsWith("Unknown keyword \"FOO\"\r\n"));
}

}  // namespace
}  // namespace qv::test

#include <windows.h>

#include <cerrno>
#include <cfloat>
#include <set>
#include <thread>

#include <gmock/gmock.h>

#include "../registry_values.h"
#include "support/environment.h"
#include "support/message_boxes.h"
#include "utils/os/clock.h"
#include "utils/os/environment.h"
#include "utils/os/file.h"
#include "utils/os/library.h"
#include "utils/os/registry.h"
#include "utils/os/shared_state.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

TEST(TickClock, StepsBy128AndRisesAcrossTheSystemsWraps) {
    constexpr uint64_t day_ms = 86'400'000;
    uint64_t clock = 0;
    for (uint64_t uptime = 1000; uptime < 200 * day_ms; uptime += 11 * day_ms + 77) {
        clock = tick_clock_extend(clock, static_cast<uint32_t>(uptime));
        ASSERT_EQ(clock, uptime - uptime % 128);
    }
}

TEST(TickClock, CanBeMovedAhead) {
    const uint64_t before = tick_clock_ms();
    tick_clock_advance(uint64_t{1} << 40);
    EXPECT_GE(tick_clock_ms() - before, uint64_t{1} << 40);
}

TEST(Clock, CountsMonthsFromZeroAndTheBiasEastward) {
    void(WINAPI * fixed_time)(SYSTEMTIME*) = [](SYSTEMTIME* time) { *time = {2026, 12, 6, 26, 18, 4, 5, 678}; };
    test::replace_import(nullptr, "GetLocalTime", reinterpret_cast<void*>(fixed_time));
    EXPECT_EQ(time_local_now(), (DateTime{2026, 11, 6, 0, 26, 18, 4, 5, 678'000}));

    static DWORD season;
    DWORD(WINAPI * central_europe)
    (TIME_ZONE_INFORMATION*) = [](TIME_ZONE_INFORMATION* zone) {
        *zone = {.Bias = -60, .StandardBias = 0, .DaylightBias = -60};
        return season;
    };
    test::replace_import(nullptr, "GetTimeZoneInformation", reinterpret_cast<void*>(central_europe));
    const std::pair<DWORD, int32_t> seasons[] = {
        {TIME_ZONE_ID_UNKNOWN, 3600}, {TIME_ZONE_ID_DAYLIGHT, 7200}, {TIME_ZONE_ID_INVALID, 0}};
    for (const auto& [id, bias] : seasons) {
        season = id;
        EXPECT_EQ(tz_bias_seconds(), bias);
        EXPECT_EQ(tz_bias_minutes() * 60, bias);
    }
}

TEST(Sleep, RunsCompletionsOnlyWhenAlertable) {
    static bool ran = false;
    QueueUserAPC([](ULONG_PTR) { ran = true; }, GetCurrentThread(), 0);
    sleep_ms(1);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(sleep_alertable_ms(wait_forever));
    EXPECT_TRUE(ran);
}

TEST(SystemInfo, NamesEachRelease) {
    struct Case {
        uint32_t packed;
        uint32_t build;
        std::string_view text;
        uint16_t code;
    };
    const Case cases[] = {
        {0xC000'0004, 0x0400'03B6, "Windows 95 Build 950 SP", 100},
        {0xC000'0A04, 0x040A'08AE, "Windows 98 Build 2222 SP", 200},
        {0xC000'0105, 3000, "Windows ME Build 3000 SP", 400},
        {0x0893'0005, 2195, "Windows 2000 Build 2195 SP", 500},
        {0x0A28'0105, 2600, "Windows XP Build 2600 SP", 600},
        {0x0ECE'0205, 3790, "Windows 2003 Build 3790 SP", 700},
        {0x1770'0006, 6000, "Windows Vista Build 6000 SP", 800},
        {0x4A61'000A, 70000, "Windows NT 10.0 Build 70000 SP", 300},
    };
    for (const Case& c : cases) {
        const OsName name = os_name_text(os_version_decode(c.packed), c.build, "SP");
        EXPECT_EQ(name.text, c.text);
        EXPECT_EQ(to_underlying(name.code), c.code);
    }
    EXPECT_EQ(os_nt_major_version(os_version_decode(0xC000'0A04)), 0U);
    EXPECT_EQ(os_version_decode(0x0A28'0105).build, 2600U);
}

TEST(SystemInfo, DescribesTheRunningSystem) {
    EXPECT_TRUE(os_is_nt());
    EXPECT_THAT(os_name_text().text, testing::HasSubstr(" Build " + std::to_string(os_version_info().build) + " "));
    EXPECT_EQ(os_computer_name(), env_get("COMPUTERNAME"));
}

TEST(Environment, TakesAnEmptyOrOverlongValueAsUnset) {
    test::set_environment("QV_VALUE", "1234");
    EXPECT_EQ(env_get("QV_VALUE", 5), "1234");
    EXPECT_EQ(env_get("QV_VALUE", 4), std::nullopt);
    SetEnvironmentVariableA("QV_VALUE", "");
    EXPECT_EQ(env_get("QV_VALUE"), std::nullopt);
    EXPECT_EQ(env_get("QV_UNSET"), std::nullopt);
}

TEST(Registry, PrefersTheUsersValueWhenItIsUsable) {
    test::use_private_registry();
    const auto language = [] { return product_registry_get_string(product_version_key, "Language", 5); };
    const auto set_for_user = [](DWORD type, const std::string& bytes) {
        test::set_registry_bytes(HKEY_CURRENT_USER, test::product_key, "Language", type, bytes);
    };
    EXPECT_EQ(language(), std::nullopt);
    test::set_registry_text(HKEY_LOCAL_MACHINE, test::product_key, "Language", "all");
    EXPECT_EQ(language(), "all");

    set_for_user(REG_SZ, "mine");
    EXPECT_EQ(language(), "mine");
    set_for_user(REG_SZ, "large");
    EXPECT_EQ(language(), "all");
    set_for_user(REG_DWORD, std::string{"\1\0\0\0", 4});
    EXPECT_EQ(language(), "all");
    EXPECT_EQ(product_registry_get(product_version_key, "Language", 4, registry_type::dword),
              std::string("\1\0\0\0", 4));
}

TEST(DynamicLibrary, CannotChangeTheFloatingPointSettings) {
    test::use_standin("meddler");
    const unsigned settings = _control87(0, 0);
    DynamicLibrary library = dll_load_quiet("meddler.dll");
    ASSERT_TRUE(library);
    EXPECT_EQ(_control87(0, 0), settings);
    library.reset();
    EXPECT_EQ(_control87(0, 0), settings);

    LoadLibraryA("meddler.dll");
    EXPECT_NE(_control87(0, 0), settings) << "an unguarded load must show the change";
}

TEST(File, ReadsWritesSeeksAndTruncates) {
    const File file = file_open("f", {file_mode::read, file_mode::write, file_mode::create});
    ASSERT_TRUE(file_write(file, "a\nb\x1Az-"));
    ASSERT_TRUE(file_truncate(file, 5));
    EXPECT_EQ(file_tell(file), 5);
    EXPECT_EQ(file_fstat(file).value().size, 5);

    EXPECT_EQ(file_seek(file, -4, seek_origin::end), 1);
    std::array<uint8_t, 6> bytes{};
    EXPECT_EQ(file_read(file, bytes), 4U);
    EXPECT_THAT(bytes, testing::ElementsAre('\n', 'b', 0x1A, 'z', 0, 0));
    EXPECT_FALSE(file_stat("f").value().is_directory());
    EXPECT_TRUE(file_stat(".").value().is_directory());
}

TEST(File, ReportsWhatItMayNotDo) {
    const File missing = file_open("f", file_mode::read);
    EXPECT_EQ(errno, ENOENT);
    std::array<uint8_t, 1> byte{};
    EXPECT_EQ(file_read(missing, byte), std::nullopt);

    test::write_file("f", "kept");
    const File read_only = file_open("f", file_mode::read);
    EXPECT_FALSE(file_write(read_only, "x"));
    EXPECT_FALSE(file_truncate(read_only, 0));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(test::read_file("f"), "kept");
}

TEST(SharedStateAlone, NeverHandsOutANumberTwice) {
    constexpr size_t draws = 200;
    const UniqueHandle first = shared_state_create();
    const uint32_t start = shared_state_next_id(first).value();
    std::array<std::vector<uint32_t>, 2> drawn;
    const auto draw = [](std::vector<uint32_t>& numbers) {
        const UniqueHandle section = shared_state_create();
        while (numbers.size() < draws) numbers.push_back(shared_state_next_id(section).value());
    };
    std::thread other{draw, std::ref(drawn[1])};
    draw(drawn[0]);
    other.join();

    std::set<uint32_t> distinct{drawn[0].begin(), drawn[0].end()};
    distinct.insert(drawn[1].begin(), drawn[1].end());
    EXPECT_EQ(distinct.size(), 2 * draws);

    const UniqueHandle by_name{OpenFileMappingA(FILE_MAP_READ, FALSE, "qvlib.tarnel")};
    const auto* words = static_cast<const uint32_t*>(MapViewOfFile(by_name.get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[0], 0x0DBA0DBAU);
    EXPECT_EQ(words[1], static_cast<uint32_t>(start + 1 + 2 * draws));
    EXPECT_EQ(shared_state_next_id(UniqueHandle{}), std::nullopt);
}

TEST(SharedStateAlone, GoesOnAfterItsMutexWasAbandoned) {
    const UniqueHandle section = shared_state_create();
    const UniqueHandle mutex{CreateMutexA(nullptr, FALSE, "qvlib.tarnel.mutex")};
    const auto take_and_end = [&](wait_result expected) { EXPECT_EQ(wait_for(mutex.get(), 0), expected); };
    std::thread{take_and_end, wait_result::signalled}.join();
    EXPECT_TRUE(shared_state_next_id(section));
    std::thread{take_and_end, wait_result::signalled}.join();
}

}  // namespace
}  // namespace qv

// Transactions, settings and the other small requests on a connection.
#include <windows.h>

#include <optional>

#include "support/session.h"

namespace qv::test {
namespace {

using namespace std::string_literals;

const Items commit{hex("01 3A")};
const Items rollback{hex("01 3B")};
const Items success{hex("01 42 01 00")};

TEST(Commit, IsNotSentAgainUntilThereIsSomethingToCommit) {
    const struct {
        uint16_t minor;
        Items reply;
        bool sent_again;
    } cases[] = {
        {10, Items{}.success({{slot::effort, 4}}), false},
        {9, Items{}.success({{slot::effort, 4}}), true},
        {10, Items{}.success({{slot::effort, 4}, {slot::reply_flags, 0x80}}), true},
        {10, Items{}.status({104, "01000"}, {{slot::effort, 4}}), true},
    };
    for (const auto& [minor, reply, sent_again] : cases) {
        Session session{protocol_minor(minor)};
        session.expect(commit, reply);
        dbpp_commit(session, 0);
        if (sent_again) session.expect(commit, success);
        dbpp_commit(session, 0);
        EXPECT_EQ(session.code(), 0);
        EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_RUNNING_COUNT], 4);

        session.expect_in_step();
        session.expect(commit, success);
        dbpp_commit(session, 0);
    }
}

TEST(Commit, AndRollbackReleaseTheConnectionOnlyWhenTheySucceed) {
    Session session;
    session.expect(commit, Items{}.status({-306, "40001"}));
    dbpp_commit(session, QV_COMMIT_RELEASE);
    EXPECT_EQ(session.code(), -306);

    session.expect(rollback, Items{}.success({{slot::effort, 3}}));
    dbpp_rollback(session, 1);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_RUNNING_COUNT], 3);
    db_ping_server(session, 0, nullptr, nullptr);
    EXPECT_EQ(session.outcome(), "-101 08003");
}

TEST(Rollback, LeavesNothingToCommitExceptInTheSecondForm) {
    Session session{protocol_minor(9)};
    const uint16_t statement = session.prepare(7);
    session.expect(rollback, Items{}.success({{slot::reply_flags, 0x80}}));
    dbpp_rollback(session, 0);
    dbpp_dropstmt(session, nullptr, nullptr, &statement);
    dbpp_rollback(session, 0);
    dbpp_commit(session, 0);
    EXPECT_EQ(session.code(), 0);

    session.expect(hex("05 17 07 00 00 00 01 3C"), success);
    dbpp_commit(session, QV_COMMIT_SECOND_FORM);
    session.expect(commit, success);
    dbpp_commit(session, 0);
}

TEST(Prefetching, DoesNotSurviveARollbackOrACharsetChange) {
    const std::function<void(Session&)> requests[] = {
        [](Session& session) { dbpp_rollback(session, 0); },
        [](Session& session) { db_change_char_charset(session, "cp850"); },
    };
    const auto rows = [](int32_t number) { return Items{}.number(value_tag::int32, number).end_row().end().success(); };
    for (const auto& request : requests) {
        for (const bool already_cached : {false, true}) {
            Session session;
            session.open("c", 1);
            HostVariables output;
            output.add(QV_TYPE_INT32);
            session.answer(rows(1).append(rows(2)));
            dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, output, 0, 0);
            if (already_cached) session.expect_in_step();

            session.answer(success);
            request(session);
            EXPECT_EQ(session.code(), 0);

            session.answer(rows(3));
            dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, output, 0, 0);
            EXPECT_EQ(output[0].number<int32_t>(), 3);
        }
    }
}

TEST(Options, AreSetAndReadByTwoNames) {
    Session session;
    session.expect(hex("02 31 01 02 86 78 01 86 01 65"), success);
    dbpp_setoption(session, 1, nullptr, "x", nullptr);
    EXPECT_EQ(session.code(), 0);

    HostVariables value;
    value.add(QV_TYPE_TEXT, 10).set_bytes("on");
    session.expect(hex("02 31 00 02 86 78 02 86 79 03 6B 6F 6E"), Items{}.status({-200, "42W16"}));
    dbpp_setoption(session, 2, "y", "x", value);
    EXPECT_EQ(session.code(), -200);

    session.expect(hex("01 32 02 86 78 01 86 07 4E 09 00 00 00 00 00"),
                   Items{}.item(value_tag::string, "off").end().success());
    dbpp_getoption(session, 0, nullptr, "x", value);
    EXPECT_EQ(value[0].bytes(), "off");
}

TEST(TimeChange, TravelsWithTheNextRequestToServersThatKnowIt) {
    TIME_ZONE_INFORMATION zone;
    const bool summer = GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT;
    const int32_t minutes = -(zone.Bias + (summer ? zone.DaylightBias : 0));
    for (const uint16_t build : {1832, 1833}) {
        Session session{[build](Terms& terms) {
            terms.version_major = 8;
            terms.build = build;
        }};
        EXPECT_EQ(db_time_change(session), 1);
        session.expect(build == 1832 ? commit : Items{}.number(request::time_zone, minutes).append(commit), success);
        dbpp_commit(session, 0);
    }
}

TEST(CharsetChange, OfNcharValuesDecidesTheWidthOfTheirTerminator) {
    Session session;
    HostVariables output;
    output.add(QV_TYPE_NTEXT, 8);
    const auto expect_described_length = [&](uint32_t length) {
        session.expect(Items{hex("01 32 02 86 78 01 86")}.number(type_tag::nstring, length, uint16_t{0}),
                       Items{}.item(value_tag::nstring, "aA").end().success());
        dbpp_getoption(session, 0, nullptr, "x", output);
    };

    session.expect(Items{}.item(request::char_charset, "UTF-16\0"s), success);
    EXPECT_EQ(db_change_char_charset(session, "UTF-16"), 1);
    session.answer(Items{}.status({-869, "08001"}));
    EXPECT_EQ(db_change_nchar_charset(session, "UTF-16"), 0);
    expect_described_length(7);
    EXPECT_EQ(output[0].raw(), "aA\0?????"s);

    session.expect(Items{}.item(request::nchar_charset, "UTF-16\0"s), success);
    EXPECT_EQ(db_change_nchar_charset(session, "UTF-16"), 1);
    expect_described_length(6);
    EXPECT_EQ(output[0].raw(), "aA\0\0????"s);
}

TEST(StringRequests, CarryTextsOfAnyLength) {
    Session session{protocol_minor(9)};
    const std::string long_name = varied_text(300);
    session.expect(Items{}.item(request::delete_file, long_name), Items{}.status({-83, "08W10"}));
    db_delete_file(session, long_name.c_str());
    EXPECT_EQ(session.code(), -83);

    session.expect(Items{}.item(request::needs_quotes, "a b"), Items{}.status({200, "01000"}));
    EXPECT_EQ(sql_needs_quotes(session, "a b"), 1);
    session.expect(Items{}.item(request::needs_quotes, "ab"), success);
    EXPECT_EQ(sql_needs_quotes(session, "ab"), 0);
}

TEST(Disconnect, IgnoresTheServersStatusButNotTheShapeOfItsReply) {
    const std::pair<Items, int32_t> cases[] = {
        {success, 0},
        {Items{}.status({-306, "40001"}), 0},
        {Items{}.success({{slot::rows, 1}}), -85},
        {Items{success}.end(), -85},
    };
    for (const auto& [reply, code] : cases) {
        Session session;
        session.expect(hex("01 13"), reply);
        dbpp_disconnect(session, nullptr);
        EXPECT_EQ(session.code(), code);
        session.expect_disconnected();
    }
}

// A disconnect that fails without a broken conversation keeps the name, but not the connection.
TEST(Disconnect, ThatFailsOtherwiseLeavesANameThatTheNextOneJustRemoves) {
    CheckedState* const heap = dll_checked_state();
    const Items reply = Items{}.status({-306, "40001", varied_text(300), {"argument"}});
    bool name_kept = false;
    // The release DLL cannot be made to fail, so there only the last round is run.
    for (int64_t passing = 0;; ++passing) {
        SCOPED_TRACE(passing);
        Session session;
        std::optional<FailingAllocation> failing;
        session.on_request([&](Conversation& server, const Incoming&) {
            if (heap != nullptr) failing.emplace(*heap, passing);
            server.answer(reply);
        });
        dbpp_disconnect(session, nullptr);
        const bool failed = failing && failing->happened();
        failing.reset();
        name_kept |= session.code() == -876;

        dbpp_disconnect(session, nullptr);
        EXPECT_EQ(session.outcome(), "0 00000");
        db_ping_server(session, 0, nullptr, nullptr);
        EXPECT_EQ(session.outcome(), "-101 08003");
        if (!failed) break;
    }
    EXPECT_EQ(name_kept, heap != nullptr);
}

TEST(Disconnect, DiscardsAnOutstandingPrefetch) {
    Session session;
    session.open("c", 1);
    HostVariables output;
    output.add(QV_TYPE_INT32);
    const Items rows = Items{}.number(value_tag::int32, 1).end_row().end().success();
    session.on_request([&](Conversation& server, const Incoming&) { server.channel().send(rows, false); });
    dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, output, 0, 0);

    session.on_request([&](Conversation& server, const Incoming& got) {
        EXPECT_EQ(to_hex(got.bytes), "01 13");
        server.answer(rows);
        server.answer(success);
    });
    dbpp_disconnect(session, nullptr);
    EXPECT_EQ(session.code(), 0);
}

}  // namespace
}  // namespace qv::test

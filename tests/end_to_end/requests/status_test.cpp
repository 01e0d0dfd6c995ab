// The tail of a reply: status records, counts and flags, and all that can be wrong with it.
#include <gmock/gmock.h>

#include "support/session.h"

namespace qv::test {
namespace {

using testing::HasSubstr;

// Feeds the client replies whose status, counts and flags vary, and checks what reaches the SQLCA,
// whether the connection survives and which cursors stay open. A reply ends with its status
// records, then the marker 42, the counts and a final end; success, status and counts build that
// tail at different levels of completeness. The scripted answers are consumed in the order they
// were queued, so a test must queue exactly as many as the client asks for, and expect_in_step
// shows that none was left over or missing.
const Status warning{100, "02000", "the warning's text", {"w"}};
// The empty argument in the middle has to keep its place: the joined form is "one||three".
const Status error{-306, "40001", "the error's text", {"one", "", "three"}};
const Status bare_error{-101, "08003"};

TEST(StatusRecords, TheFirstErrorWinsWithItsOwnTextAndArguments) {
    const struct {
        std::vector<Status> records;
        Status kept;
    } cases[] = {
        {{warning}, warning},
        {{warning, error}, error},
        {{error, warning}, error},
        {{error, {-999, "HY000", "later", {"later"}}}, error},
        {{warning, {101, "01004", "later", {"later"}}}, warning},
        {{{-31000, "ZZ123", varied_text(700), {"a code without a row"}}},
         {-31000, "ZZ123", varied_text(700), {"a code without a row"}}},
    };
    // One session serves all cases, so whatever a case left behind would show in the next.
    Session session;
    for (const auto& [records, kept] : cases) {
        Items reply = executed();
        // The records go in one after the other with no tail between them; end and counts then
        // close the reply once for all of them.
        for (const Status& record : records) reply.record(record);
        session.answer(reply.end().counts());
        session.execute("x");

        std::string arguments;
        for (const std::string& argument : kept.arguments) arguments += "|" + argument;
        EXPECT_EQ(session.outcome(), std::to_string(kept.sqlcode) + " " + kept.sqlstate);
        // Drops the separator in front of the first argument. This needs at least one argument in
        // each kept status, because substr(1) throws on an empty string.
        EXPECT_EQ(session.arguments(), arguments.substr(1));
        EXPECT_EQ(session.message(), kept.text);
    }
}

TEST(StatusRecords, AnErrorWithoutATextDoesNotShowThatOfTheWarningItReplaced) {
    Session session;
    session.answer(executed().record(warning).status(bare_error));
    EXPECT_EQ(session.execute("x"), -101);
    // The server sent no text with this error, so the client supplies its own for -101, and the
    // warning's text must be gone by then.
    EXPECT_THAT(session.message(), HasSubstr("no current connection"));
    session.expect_in_step();
}

TEST(StatusRecords, EmptyRecordsEmptyLongTextsAndLongArgumentsAreRead) {
    Session session;
    // A status item without data reports nothing, and the text inside it has to be read past
    // without becoming an argument.
    session.answer(executed().item(tag::status).item(tag::text, "dropped").end().end().counts());
    EXPECT_EQ(session.execute("x"), 0);

    const std::string argument = varied_text(300);
    session.answer(executed()
                       .item(tag::status, packed(-5) + "HY000HY000HY000")
                       .append(hex("FC 87 05 C0 00 00 00 00 01 C2"))
                       .item(tag::text, argument)
                       .end()
                       .end()
                       .counts());
    EXPECT_EQ(session.execute("x"), -5);
    EXPECT_EQ(session.arguments(), argument.substr(0, 70));
    EXPECT_EQ(session.message(), "");
    session.expect_in_step();
}

TEST(Counts, GoToTheirCountersAndUnknownSlotsAreIgnored) {
    Session session;
    for (const int32_t total : {5, 10}) {
        // Slot 30 is unknown and must be skipped without disturbing the counts after it. The row
        // count is replaced by each reply while the effort adds up, 5 and then 5 + 5 = 10.
        session.answer(executed().success({{30, 1}, {slot::rows, 7}, {slot::effort, 5}, {slot::error_position, 9}}));
        EXPECT_EQ(session.execute("x"), 0);
        EXPECT_EQ(session.row_count(), 7);
        EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_RUNNING_COUNT], total);
    }
    session.answer(executed().status(error, {{slot::rows, 7}, {slot::error_position, 9}}));
    session.execute("x");
    // With an error the position takes the place of the row count, so this is 9 and not 7; in the
    // successful replies above the rows won.
    EXPECT_EQ(session.row_count(), 9);
}

TEST(BadReplies, EndTheConnectionWithTheirSqlcode) {
    // Length 14, or 20, covers the tag, the code -5 and 15 bytes of states. Where a case has this
    // whole record before the damage, its code is the one reported, but the connection is lost all
    // the same.
    const std::string record = "14 41 FB FF FF FF 48 59 30 30 30 30 30 30 30 30 30 30 30 30 30 ";
    // A message of type 3 with code 0 and no text yet; the next item should be that text, which
    // the cases below put to use.
    const std::string message = "06 02 03 00 00 00 00 ";
    const std::pair<std::string, const char*> cases[] = {
        {"01 42 01 00 01 0A", "-85 08W12"},                               // an item too many
        {"01 0A", "-85 08W12"},                                           // no status
        {"05 41 FB FF FF FF 01 00 01 00 01 00", "-85 08W12"},             // a short record
        {"FD 41 01 00 01 00 01 00", "-85 08W12"},                         // a record without data of its own
        {record + "01 0A 01 00", "-5 HY000"},                             // an unended record
        {record + "01 00 01 42 01 00", "-5 HY000"},                       // an unended status
        {record + "FE 87 01 00 01 00 01 00", "-5 HY000"},                 // a text without data
        {record + "FC 87 05 C0 FF FF FF FF 02 C1 61 01 C2", "-5 HY000"},  // a text of 4 GB that is not there
        {"01 42 05 43 01 00 00 00 01 00", "-85 08W12"},                   // a count without its slot
        {"01 42 FC 43 01 00", "-85 08W12"},                               // a long count
        {"01 42 0A 44 01 00 00 00 00 00 00 00 01 01 00", "-85 08W12"},    // a wide count
        {"01 42 01 42 01 00", "-85 08W12"},                               // no count
        {"00 42", "-308 40W07"},                                          // length byte 0
        {"01 42", "-308 40W07"},                                          // a reply that ends before its counts
        {"01 42 06 43 01 00 00 00 11", "-308 40W07"},                     // or within them
        {"05 02 03 00 00 00 01 86 01 42 01 00", "-308 40W07"},            // a short server message
        {message + message + "01 86 01 86 01 42 01 00", "-308 40W07"},    // one as the text of another
        {message + "FC 86" + message + "01 86", "-308 40W07"},            // one inside the text of another
        {"01 40 01 42", "-300 40000"},                                    // interrupted without a reason
        {"01 40 01 40 01 40 01 42", "-300 40000"},                        // again and again
        {"01 40 00 42", "-308 40W07"},                                    // with a reason that cannot be read
        {"01 40" + record + "01 00 01 00", "-5 HY000"},                   // with a reason
    };
    // A second SQLCA keeps the library running, and shows that nothing spreads to other connections.
    Session bystander;
    for (const auto& [reply, outcome] : cases) {
        SCOPED_TRACE(reply);
        Session session;
        // The request is a bare commit, 01 3A, so that nothing but the scripted reply differs
        // between the cases.
        session.expect(hex("01 3A"), hex(reply));
        dbpp_commit(session, 0);
        EXPECT_EQ(session.outcome(), outcome);
        EXPECT_NE(session.message(), "");
        session.expect_disconnected();
    }
    bystander.expect_in_step();
}

TEST(BadReplies, AProtocolErrorIsLogged) {
    // The name is relative, so the client writes the log where read_file looks for it, in the
    // working directory.
    Session session{{}, "LOG=client.log"};
    session.answer(hex("01 0A"));
    dbpp_commit(session, 0);
    EXPECT_THAT(read_file("client.log"), HasSubstr("i_cs_ProtocolErrorP"));
}

TEST(BadReplies, ALinkThatEndsInTheMiddleOfOneIsALostConnection) {
    Session session;
    session.on_request([](Conversation& server, const Incoming&) {
        // The items sent are sound, but the reply has no tail when the link closes, so it counts
        // as a lost connection and not as a protocol error.
        server.channel().send(executed(), false);
        server.close();
    });
    session.execute("x");
    EXPECT_EQ(session.outcome(), "-308 40W07");
    session.expect_disconnected();
}

// Whether the client takes the cursor for open; a cursor that is, is closed by the question.
bool closes(Session& session, const char* name, bool expected_open) {
    // A close request goes out only for a cursor that the client believes open. An answer queued
    // for one already closed would stay behind and be taken by the next request, so the caller has
    // to say what it expects.
    if (expected_open) session.answer(Items{}.success());
    dbpp_close(session, name);
    return session.code() == 0;
}

TEST(ReplyFlags, CloseTheCursorsOfTheTransactionOrAll) {
    for (const uint32_t flags : {0x00, 0x10, 0x20}) {
        SCOPED_TRACE(flags);
        Session session;
        session.open("held", 1);
        session.open("passing", 2, QV_OPEN_CLOSE_WITH_TRANSACTION);
        session.answer(Items{}.success({{slot::reply_flags, flags}}));
        dbpp_commit(session, 0);
        // Flags 0 leave both cursors open, 0x10 closes just the one opened to close with its
        // transaction, and 0x20 closes both. So "passing" survives only with 0, and "held" with
        // everything but 0x20.
        EXPECT_EQ(closes(session, "passing", flags == 0), flags == 0);
        EXPECT_EQ(closes(session, "held", flags != 0x20), flags != 0x20);
    }
}

TEST(ReplyFlags, MayAskForACheckOfWhichCursorsAreStillOpen) {
    Session session;
    session.open("first", 1);
    session.open("second", 2);
    session.open("third", 3);
    session.answer(executed().success({{slot::reply_flags, 0x40}, {slot::rows, 8}}));
    // The flag 0x40 makes the client ask about its cursors within the same call, latest first: 3,
    // 2, 1. The replies match that order, so 0x10000 belongs to "third", 1 to "second" and 0x10001
    // to "first"; the bit 0x10000 means closed, whatever the lower bits say.
    session.expect(hex("05 2F 03 00 00 00 05 2F 02 00 00 00 05 2F 01 00 00 00"),
                   Items{}
                       .success({{slot::cursor_state, 0x10000}})
                       .success({{slot::cursor_state, 1}})
                       .success({{slot::cursor_state, 0x10001}}));
    EXPECT_EQ(session.execute("x"), 0);
    // The count belongs to the statement's own reply, and the three replies to the check must not
    // overwrite it.
    EXPECT_EQ(session.row_count(), 8);
    EXPECT_FALSE(closes(session, "third", false));
    EXPECT_TRUE(closes(session, "second", true));
    EXPECT_FALSE(closes(session, "first", false));
}

TEST(ReplyFlags, ACursorClosedByItsOwnFetchLeavesNoPrefetchBehind) {
    const Items row = Items{}.number(value_tag::int32, 1).end_row();
    const Counts all_closed = {{slot::reply_flags, 0x20}};
    const std::pair<Items, int32_t> cases[] = {
        {Items{row}.end().success(all_closed).append(row).end().success(), 0},
        // After an error the prefetch is not answered.
        {Items{}.end().status(error, all_closed), error.sqlcode},
    };
    for (const auto& [reply, code] : cases) {
        Session session;
        session.open("c", 1);
        HostVariables output;
        output.add(QV_TYPE_INT32);
        // One scripted answer holds both replies, because the prefetch travels with the fetch and
        // not as a request of its own.
        session.answer(reply);
        dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, output, 0, 0);
        EXPECT_EQ(session.code(), code);
        session.expect_in_step();
    }
}

}  // namespace
}  // namespace qv::test

// Prepare, describe, execute and drop, alone and combined in one request.
#include <gmock/gmock.h>

#include <optional>
#include <span>

#include "support/session.h"

namespace qv::test {
namespace {

using testing::ElementsAre;

// Plays a server that answers prepare, describe, execute and drop, and checks both the bytes that
// the client sends and what it reports in the SQLCA and the SQLDA. The small builders make the
// items of requests and replies, so the order in which a test chains them is the order on the
// wire. Requests that travel together with a prepare name its statement by just_prepared, since
// the real id comes with the reply. Drops may be deferred to the next request, which is why
// several tests end by executing another statement.
constexpr uint32_t just_prepared = 0xFFFFFFFF;
constexpr uint32_t describe_both = QV_DESCRIBE_OUTPUT | QV_DESCRIBE_INPUT;
const Status failure{-306, "40001"};

Items prepare_request() {
    // The text has to be the one that the client calls below pass, because the expected request is
    // compared in full.
    return Items{}.item(request::prepare, "text").number(tag::prepare_option, uint16_t{0});
}

Items drop(uint32_t id) {
    return Items{}.number(request::drop_statement, id);
}

Items integer_column(std::string_view name) {
    // With flags of 0 and the name "a" the client describes this column as "a 496 4 0".
    return Items{}.number(type_tag::int32, uint16_t{0}).item(tag::text, name);
}

// The deferred items that have been waiting for a request.
void expect_waiting(Session& session, Items deferred) {
    // Deferred items go in front of the request that carries them, so a drop that is missing,
    // repeated or out of place fails the comparison.
    session.expect(deferred.append(immediate("next")), executed().success());
    EXPECT_EQ(session.execute("next"), 0);
}

// Owns a descriptor from alloc_sqlda and frees it once; copying is deleted because two owners
// would free the same memory. The conversion lets it be passed directly to the client calls, and
// even a const Description can be filled, since only the pointer is const and not the SQLDA behind
// it.
class Description {
public:
    Description() = default;
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
    ~Description() { free_sqlda(sqlda_); }

    operator SQLDA*() const { return sqlda_; }

    // For each column: name, type, length and indicator.
    [[nodiscard]] std::vector<std::string> columns() const {
        std::vector<std::string> described;
        // sqld, the number of columns described, can exceed sqln, the number of entries allocated;
        // the smaller of the two keeps the loop inside the array.
        for (const a_sqlvar& column :
             std::span{sqlda_->sqlvar, static_cast<size_t>(std::min(sqlda_->sqld, sqlda_->sqln))}) {
            described.push_back(std::string{column.sqlname.data} + " " + std::to_string(column.sqltype) + " " +
                                std::to_string(column.sqllen) + " " + std::to_string(*column.sqlind));
        }
        return described;
    }

private:
    // Eight entries are enough for the largest description here, which has six columns.
    SQLDA* sqlda_ = alloc_sqlda(8);
};

uint16_t prepare_describe(Session& session, SQLDA* description, uint32_t describe_flags) {
    uint16_t statement = 0;
    // The describe flags share one word with the prepare flags and have to be shifted into their
    // own bits. If the client gives up the statement, the 0 set above is what the tests expect to
    // get back.
    dbpp_prepare_describe(session, nullptr, nullptr, &statement, "text", nullptr, description,
                          describe_flags << QV_PREPARE_DESCRIBE_SHIFT, 0);
    return statement;
}

TEST(Prepare, PassesOnTheDetailsOfItsReplyAndIsDroppedWithTheNextRequest) {
    Session session;
    session.expect(prepare_request(),
                   Items{hex("05 1E 05 00 77 02")}.number(tag::statement_id, 7U).success({{slot::error_position, 3}}));
    const uint16_t statement = prepare_describe(session, nullptr, 0);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(session.row_count(), 3);
    EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_ATTRIBUTE], 2);

    dbpp_dropstmt(session, nullptr, nullptr, &statement);
    // Armed after dbpp_dropstmt, because that call sends nothing itself: its item leads the next
    // prepare.
    session.expect(drop(7).append(prepare_request()), Items{}.number(tag::statement_id, 8U).success());
    prepare_describe(session, nullptr, 0);
    EXPECT_EQ(session.code(), 0);
    // This reply has no item 1E, so the 2 of the previous prepare must not remain.
    EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_ATTRIBUTE], 0);
}

TEST(Describe, ReadsTheOutputAndThenTheInput) {
    Session session;
    const uint16_t statement = session.prepare(7);
    const Description description;
    // The first column has a label, 4A, besides its name, 86, and the name is the one used. In the
    // second, 0A 02 becomes the length 10 + 2 * 256 = 522 and the flags 00 02 the indicator 512.
    // The empty name 01 86 and the null name FF 86 both come out as an empty string.
    Items reply{hex("07 5F 1E 00 00 00 01 00  02 4A 6C  02 86 61   05 55 00 02 0A 02  01 86   03 56 00 00  FF 86")};
    reply.number(type_tag::time, 12U, uint16_t{0})
        .item(tag::text, std::string(300, 'n'))
        .item(type_tag::none)
        .item(tag::text, "none");
    // The output ends with its own tail before the input begins. The flag 1 in that tail becomes
    // the row count of 1, which the second describe, without the flag, reports as 0.
    reply.end().success({{slot::reply_flags, 1}}).append(integer_column("in")).end().success();
    session.expect(hex("07 1C 07 00 00 00 00 00 07 1B 07 00 00 00 00 00"), reply);
    dbpp_describe(session, nullptr, nullptr, &statement, description, describe_both | QV_DESCRIBE_REPORT_COMPLETE);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(session.row_count(), 1);
    // The name of 300 characters is cut to 29. The input column follows the outputs in the same
    // descriptor, and 4096 in its indicator tells it apart from an integer output, which has 0.
    EXPECT_THAT(description.columns(), ElementsAre("a 449 30 256", " 484 522 512", " 482 4 0",
                                                   std::string(29, 'n') + " 388 12 0", "none 0 0 0", "in 496 4 4096"));

    session.answer(integer_column("a").end().success());
    dbpp_describe(session, nullptr, nullptr, &statement, description, QV_DESCRIBE_OUTPUT | QV_DESCRIBE_REPORT_COMPLETE);
    EXPECT_EQ(session.row_count(), 0);
    // The same descriptor is filled again, and none of the six earlier columns may still be
    // counted.
    EXPECT_THAT(description.columns(), ElementsAre("a 496 4 0"));
}

TEST(Describe, OfNeitherPartWaitsForNoReply) {
    Session session;
    const uint16_t statement = session.prepare(7);
    // The handler sends no answer, so a client that waited for one would hang in this call.
    session.on_request([](Conversation&, const Incoming& got) { EXPECT_EQ(to_hex(got.bytes), ""); });
    dbpp_describe(session, nullptr, nullptr, &statement, Description{}, 0);
    EXPECT_EQ(session.code(), 0);
    session.expect_in_step();
}

TEST(PrepareDescribe, KeepsAWarningOfThePrepareAndDropsAStatementThatItCannotDescribe) {
    Session session;
    const Description description;
    session.expect(prepare_request().number(request::describe_output, just_prepared, uint16_t{0}),
                   prepared(7).status({104, "01000"}).append(integer_column("a")).end().success());
    EXPECT_NE(prepare_describe(session, description, QV_DESCRIBE_OUTPUT), 0);
    // The describe succeeds after the prepare's warning, and its success must not reset the code.
    EXPECT_EQ(session.code(), 104);
    EXPECT_THAT(description.columns(), ElementsAre("a 496 4 0"));

    // The server prepared statement 8 before the describe failed. The caller gets 0 and has no
    // handle to drop, so the client has to drop it by itself. The input part gets no answer,
    // because the error ends the reply.
    session.answer(prepared(8).success().end().status(failure));
    EXPECT_EQ(prepare_describe(session, description, describe_both), 0);
    EXPECT_EQ(session.code(), failure.sqlcode);
    expect_waiting(session, drop(8));

    session.answer(prepared(9).status({-131, "42W04", "", {std::string(40, 'x'), std::string(40, 'y')}},
                                      {{slot::error_position, 17}}));
    EXPECT_EQ(prepare_describe(session, description, describe_both), 0);
    EXPECT_EQ(session.outcome(), "-131 42W04");
    // The arguments share 70 characters: 40 of the first, the separator and 29 of the second.
    EXPECT_EQ(session.arguments(), std::string(40, 'x') + "|" + std::string(29, 'y'));
    EXPECT_EQ(session.row_count(), 17);
    session.expect_in_step();
}

TEST(PrepareDescribe, AMalformedReplyIsAProtocolError) {
    // A complete answer to the prepare, so that the cases that start with it fail in the describe
    // part.
    const std::string id = "05 1D 07 00 00 00 01 42 01 00 ";
    const std::string cases[] = {
        "01 42 01 00",                   // no statement id
        "04 1D 07 00 00 01 42 01 00",    // a short one
        "04 1E 01 00 00 " + id,          // short details
        id + "03 60 00 00 01 86",        // a descriptor that only clients send
        id + "03 64 00 00 01 86",        // no descriptor
        id + "05 4E 01 00 00 00 01 86",  // a short one
        id + "FC 49 01 86",              // a long one
        id + "03 52 00 00",              // no name
        id + "03 52 00 00 FC 4A 01 86",  // a long label
        id + "03 52 00 00 FD 86",        // a name without data
    };
    Client keeps_the_library_running;
    for (const std::string& reply : cases) {
        SCOPED_TRACE(reply);
        Session session;
        session.answer(Items{hex(reply)}.end().success());
        // The temporary Description lives until the end of the full expression, which is long
        // enough for the call to write into it.
        prepare_describe(session, Description{}, QV_DESCRIBE_OUTPUT);
        // The packets themselves are sound and their items are not, hence -85 and not the -308 of
        // a lost connection.
        EXPECT_EQ(session.outcome(), "-85 08W12");
    }
}

TEST(Execute, CarriesItsDropAndRepeatsItAfterAnError) {
    Session session;
    // The drop stands behind the two ends of the execute, in the same request, so a single round
    // trip does both.
    const Items request = Items{}.number(request::execute, 7U, uint16_t{0}).end().end().append(drop(7));
    uint16_t statement = session.prepare(7, 0, QV_PREPARE_DROP_AFTER_USE);
    session.expect(request, executed().success({{slot::rows, 3}}));
    dbpp_execute_into(session, nullptr, nullptr, &statement, nullptr, nullptr);
    EXPECT_EQ(session.row_count(), 3);
    session.expect_in_step();

    statement = session.prepare(7, 0, QV_PREPARE_DROP_AFTER_USE);
    // After an error the server does not go on to the drop behind it, so the client has to send
    // that drop again with its next request.
    session.expect(request, executed().status(failure));
    dbpp_execute_into(session, nullptr, nullptr, &statement, nullptr, nullptr);
    EXPECT_EQ(session.code(), failure.sqlcode);
    expect_waiting(session, drop(7));
}

TEST(Execute, NeedsAWholeCursorIdInItsReply) {
    // The first reply has no item 2C at all; the second has one with two bytes where the id takes
    // four.
    for (const char* reply : {"01 00 01 42 01 00", "01 00 03 2C 00 00 01 42 01 00"}) {
        Session session;
        session.answer(hex(reply));
        EXPECT_EQ(session.execute("x"), -85) << reply;
    }
}

TEST(PrepareExecute, TakesOneRoundTripAndDropsTheStatementAfterwards) {
    Session session;
    HostVariables input;
    HostVariables output;
    input.add(QV_TYPE_INT32).set_number(5);
    output.add(QV_TYPE_INT32);
    // The input travels as the descriptor 03 52 00 00, an end, the value 05 70 05 00 00 00, the
    // end of the row and another end. No drop is expected here: the client learns the id 7 from
    // this reply, so its drop waits for the next request.
    session.expect(
        prepare_request()
            .number(request::execute, just_prepared, uint16_t{0})
            .append(hex("03 52 00 00 01 00 05 70 05 00 00 00 01 84 01 00")),
        prepared(7).success().number(value_tag::int32, 6).end_row().append(executed()).success({{slot::rows, 1}}));
    dbpp_prepare_exec_drop(session, "text", input, output);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(output[0].number<int32_t>(), 6);
    expect_waiting(session, drop(7));

    // The prepare succeeded although the execute failed, so statement 8 exists on the server and
    // still has to be dropped.
    session.answer(prepared(8).success().append(executed()).status(failure));
    dbpp_prepare_exec_drop(session, "text", nullptr, nullptr);
    EXPECT_EQ(session.code(), failure.sqlcode);
    expect_waiting(session, drop(8));
}

TEST(PrepareExecute, KeepsAStatementThatTheServerDidNotExecute) {
    Session session;
    const Description description;
    const Status not_executed{111, "01W08", "the server's text"};
    uint16_t statement = 0;
    // The execute item carries 1 here, where the tests above expect 0, and the comparison pins
    // that.
    session.expect(
        prepare_request()
            .number(request::describe_output, just_prepared, uint16_t{0})
            .number(request::execute, just_prepared, uint16_t{1})
            .end()
            .end(),
        prepared(7).success().append(integer_column("a")).end().success().append(executed()).status(not_executed));
    dbpp_prepare_describe_exec(session, nullptr, nullptr, &statement, "text", nullptr, description,
                               QV_DESCRIBE_OUTPUT << QV_PREPARE_DESCRIBE_SHIFT | QV_PREPARE_DROP_AFTER_USE, 0);
    EXPECT_EQ(session.outcome(), "111 01W08");
    // The code and the state come through, but the server's text must not.
    EXPECT_NE(session.message(), not_executed.text);
    EXPECT_THAT(description.columns(), ElementsAre("a 496 4 0"));

    // Any other request records that code like every warning.
    session.expect(immediate("x"), executed().status(not_executed));
    EXPECT_EQ(session.execute("x"), 111);
    EXPECT_EQ(session.message(), not_executed.text);
}

TEST(PrepareExecute, SurvivesTheFailureOfEachAllocation) {
    CheckedState* const heap = dll_checked_state();
    // Names and texts of 300 bytes exceed the plain item form, so the rounds also reach the
    // handling of long values.
    Items reply =
        prepared(7).success().append(integer_column("a")).append(integer_column(varied_text(300))).end().success();
    reply.append(executed(5)).status({104, "01000", varied_text(300), {"argument"}});
    // The release DLL cannot be made to fail, so there only the last round is run.
    for (int64_t passing = 0;; ++passing) {
        SCOPED_TRACE(passing);
        Session session;
        const Description description;
        std::optional<FailingAllocation> failing;
        session.on_request([&](Conversation& server, const Incoming&) {
            // Armed in the handler, so that connecting and sending are over and the failure falls
            // into the reading of the reply. It has to happen before answer, or the client could
            // be reading already.
            if (heap != nullptr) failing.emplace(*heap, passing);
            server.answer(reply);
        });
        uint16_t statement = 0;
        dbpp_prepare_describe_exec(session, nullptr, nullptr, &statement, "text", nullptr, description,
                                   QV_DESCRIBE_OUTPUT << QV_PREPARE_DESCRIBE_SHIFT, 0);
        const bool failed = failing && failing->happened();
        // Allocations must work again before the checks below and before the session is torn down.
        failing.reset();
        // A call that ran out of memory has left its reply partly unread, so the connection cannot
        // be used any further.
        if (failed && session.code() == -876) {
            session.expect_disconnected();
            continue;
        }
        // The failure may also have hit the transport's thread after the call was over.
        EXPECT_EQ(session.code(), 104);
        EXPECT_EQ(session.arguments(), "argument");
        EXPECT_EQ(description.columns().size(), 2U);
        if (!failed) break;
    }
}

}  // namespace
}  // namespace qv::test

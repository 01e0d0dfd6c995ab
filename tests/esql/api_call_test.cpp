/*
 * Drives the end of an API call by hand: a test puts codes into the request status or the SQLCA,
 * calls the function that settles the result, and reads back what the application would see. The
 * fixture's one SQLCA and its context are shared by the steps of a test, so a code left by one
 * step is there for the next. The connections are made to a scripted peer.
 */
#include "esql/api_call.h"

#include "esql/sqlda.h"
#include "esql_fixture.h"

namespace qv::test {
namespace {

using ApiCall = ContextTest;

std::string outcome(const SQLCA& sqlca) {
    return std::to_string(sqlca.sqlcode) + " " + sqlca.sqlstate;
}

// The recorded code counts only for some results: with cursor_not_open recorded, error reports its
// -180, while runtime_failure reports -300 and ok reports 0.
TEST_F(ApiCall, EachResultHasItsCodeAndSomeEndTheConnectionThatTheyRanOn) {
    struct Case {
        worker_result result;
        sqlcode recorded;
        const char* outcome;
        bool ends_connection;
    };
    const Case cases[] = {
        {worker_result::ok, sqlcode::cursor_not_open, "0 00000", false},
        {worker_result::runtime_failure, sqlcode::cursor_not_open, "-300 40000", false},
        {worker_result::cancelled, sqlcode::cursor_not_open, "-299 57014", false},
        {worker_result::error, sqlcode::cursor_not_open, "-180 24501", false},
        {worker_result::warning, sqlcode::truncated, "101 01004", false},
        {worker_result::connection_lost, sqlcode::ok, "-85 08W12", true},
        {worker_result::protocol_error, sqlcode::ok, "-85 08W12", true},
        {worker_result::interrupted, sqlcode::connection_lost, "-308 40W07", true},
        {worker_result::out_of_memory, sqlcode::cursor_not_open, "-876 08W65", true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.outcome);
        // Holding a reference keeps the connection readable after the context has let go of it.
        const Ref connection{connect()};
        // The order matters: a result for another connection must leave this one in place, because
        // the second round needs it and is the one that may end it.
        for (const ran_on place : {ran_on::other_connection, ran_on::current_connection}) {
            const api_call call{&sqlca, needs_connection};
            ASSERT_TRUE(call);
            a_request_status& status = fresh_status(context);
            if (each.recorded != sqlcode::ok) request_status_set_error(status, each.recorded);
            sqlca_from_status(context, each.result, place);
            EXPECT_EQ(outcome(sqlca), each.outcome);
        }
        EXPECT_EQ(context.connections.empty(), each.ends_connection);
        EXPECT_EQ(connection->connected(), !each.ends_connection);
    }
}

// The code already in the SQLCA stays, yet the arguments still come from the status. 40 bytes of
// x, a zero byte and 29 of the 40 bytes of y make 70.
TEST_F(ApiCall, TheFirstCodeOfACallWinsAndArgumentsAreCutAtSeventyBytes) {
    const std::string first(40, 'x');
    sqlca_set_error(sqlca, sqlcode::truncated);
    request_status_set_error(context.status, sqlcode::syntax_error);
    request_status_add_param(context.status, first);
    request_status_add_param(context.status, std::string(40, 'y'));
    sqlca_from_status(context, worker_result::error);

    EXPECT_EQ(outcome(sqlca), "101 01004");
    EXPECT_EQ(sqlca_arguments(sqlca), first + '\0' + std::string(29, 'y'));
    EXPECT_EQ(sqlca.sqlerrp[0], '\0');
}

TEST_F(ApiCall, ANameThatAFailedDisconnectLeftBehindIsHarmless) {
    const Ref connection{connect("CON=a", [](Conversation& server) {
        server.expect_request(request::disconnect);
        server.close();
    })};
    connect("CON=b");
    // Set by hand, this flag makes the disconnect report -876 although no allocation has failed.
    context.client->out_of_memory = true;
    dbpp_disconnect(&sqlca, "a");
    EXPECT_EQ(outcome(sqlca), "-876 08W65");
    EXPECT_FALSE(connection->connected());
    EXPECT_STREQ(context.current_record->name(), "b");

    dbpp_setconnect(&sqlca, "a");
    EXPECT_EQ(outcome(sqlca), "-108 08W02");
    // The first call still finds the name that was left behind and removes it, so the second finds
    // nothing.
    EXPECT_EQ(db_string_disconnect(&sqlca, "CON=a"), 1);
    EXPECT_EQ(db_string_disconnect(&sqlca, "CON=a"), 0);
}

TEST_F(ApiCall, IndicatorsAreCorrectedAfterAFetch) {
    struct Case {
        int32_t sqlcode;
        bool option;
        std::vector<int16_t> indicators;
    };
    // Only the nullable text changes, and only with code 101 and the option on: 9 becomes 8 to
    // leave out the terminator. The null mark -1 stays, except after the error -157, which sets
    // the three indicators to 0.
    const Case cases[] = {
        {101, true, {8, -1, 9}}, {101, false, {9, -1, 9}}, {0, true, {9, -1, 9}}, {-157, false, {0, 0, 0}}};
    for (const Case& each : cases) {
        std::vector<int16_t> indicators{9, -1, 9};
        const MemPtr<SQLDA> row{alloc_sqlda_noind(4)};
        row->sqld = 4;
        const std::span variables = sqlda_variables(*row);
        variables[0] = {.sqltype = QV_TYPE_TEXT | QV_TYPE_NULLABLE, .sqlind = &indicators[0]};
        variables[1] = {.sqltype = QV_TYPE_DATE_TEXT, .sqlind = &indicators[1]};
        variables[2] = {.sqltype = QV_TYPE_COUNTED_TEXT, .sqlind = &indicators[2]};

        db_interface_option(&sqlca, QV_OPTION_INDICATOR_WITHOUT_TERMINATOR, each.option);
        // Set after the option call, which is given the same SQLCA and could overwrite the code.
        sqlca.sqlcode = each.sqlcode;
        sqlda_adjust_after_fetch(context, row.get());
        EXPECT_EQ(indicators, each.indicators) << each.sqlcode;
    }
}

}  // namespace
}  // namespace qv::test

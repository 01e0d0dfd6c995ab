// Opening, closing, changing, resuming, explaining and describing cursors, request by request.
#include "cursor_items.h"

namespace qv::test {
namespace {

// A bit of slot::reply_flags. Any reply may carry it, also a failed one, and the client then
// treats its cursors as closed. A resume that succeeds is the exception: the cursor that it
// resumed stays open.
constexpr uint32_t all_cursors_closed = 0x20;

Items close_request() {
    return Items{}.number(request::close, cursor_id);
}
// Used where the close goes along with a later request: after a lazy close, and to repeat a close
// that failed. A close sent at once goes by id, as in close_request().
Items close_by_name() {
    return Items{}.item(request::close_by_name, "c");
}
// The least that a reply to an open needs here: the cursor's id and its number of columns. One
// column suits the fetches of a single integer.
Items opened(uint32_t columns = 1) {
    return Items{}.number(tag::cursor_id, cursor_id).success({{slot::columns, columns}});
}

TEST(Open, SendsTheFlagsThatTheServerKnowsAndReportsItsCounts) {
    // The declare gives 0x2 and the open 0x2201, together 0x2203. Minor 6 gets all of these bits;
    // for minor 5 those of 0x2200 are left out, so 0x0003 remains.
    for (const auto& [minor, sent_flags] : {std::pair<uint16_t, uint32_t>{5, 0x0003}, {6, 0x2203}}) {
        Session session{protocol_minor(minor)};
        const uint16_t statement = session.prepare(4);
        dbpp_declare(session, "c", nullptr, nullptr, &statement, 0x2);
        Variables input{QV_TYPE_INT32};
        input[0].set_number(5);
        session.expect(Items{}
                           .number(request::open, 4U, uint16_t{7}, sent_flags)
                           .item(tag::text, "c")
                           .number(value_tag::int32, 5)
                           .item(tag::end_of_row)
                           .end(),
                       Items{}
                           .number(tag::cursor_id, cursor_id)
                           .success({{slot::effort, 1}, {slot::rows, 2}, {slot::estimate, 3}, {slot::columns, 1}}));
        // The 7 goes out with the open request, but the fetch size of 50 does not: it first shows
        // in the prefetch request below, so the client has to keep it until then.
        dbpp_open(session, "c", nullptr, nullptr, nullptr, input, 50, 7, 0x2201 | QV_OPEN_FETCH_SIZE);
        // Effort, rows and estimate were answered as 1, 2 and 3, the index of the element where
        // each belongs, so two of them swapped would show.
        for (const int detail : {1, 2, 3}) EXPECT_EQ(session.sqlca.sqlerrd[detail], detail);

        // The first fetch sends the binding, the fetch and a prefetch in one request, and gets one
        // part of the reply for each of the last two: row 1, then no rows.
        session.expect(binding(integer_type()) + fetch_request() + prefetch_request(10, whole_budget, 50),
                       part(1, 1) + part(1, 0));
        EXPECT_EQ(next_number(session, "c"), 1);
    }
}

TEST(Open, MayLeaveTheCursorClosedOrWithoutPrefetching) {
    Session session;
    const uint16_t statement = session.prepare(4);
    // A warning status in place of success: the open returns 105, and although an id came with it,
    // the close finds no open cursor.
    session.answer(Items{}.number(tag::cursor_id, cursor_id).status({105, "01W05"}));
    EXPECT_EQ(open(session, "c", statement), 105);
    EXPECT_EQ(close(session, "c"), -180);

    session.answer(
        Items{}.number(tag::cursor_id, cursor_id).success({{slot::columns, 1}, {slot::stop_prefetching, 1}}));
    // The expected request ends with the fetch. A prefetch request behind it would mean that the
    // client had ignored slot::stop_prefetching.
    EXPECT_EQ(open(session, "c", statement, QV_OPEN_FORWARD_ONLY), 0);
    session.expect(binding(integer_type()) + fetch_request(2), part(2, 2));
    EXPECT_EQ(next_number(session, "c", 2), 2) << "forward-only was asked for, but not granted";

    // Unlike in opened(), the id is a 16-bit number and the column count is missing. The open
    // fails with a state of class 08, a connection error, instead of going on with such a reply.
    session.answer(Items{}.number(tag::cursor_id, uint16_t{9}).success());
    open(session, "d", statement);
    EXPECT_EQ(session.outcome(), "-85 08W12");
}

TEST(Open, TakesOverTheDescriptionOfItsStatement) {
    Session session;
    const uint16_t statement = session.prepare(4);
    // The column is described as 30 long, while the variable below has room for 29999 characters
    // and a terminator. The prefetch expected with the fetch shows that the cursor judged its rows
    // by this description, which only the statement had received.
    session.answer(Items{}
                       .number(type_tag::string, 30U, uint16_t{0})
                       .item(tag::text, "name")
                       .end()
                       .success({{slot::reply_flags, 1}}));
    dbpp_describe(session, nullptr, nullptr, &statement, Variables{QV_TYPE_NONE}, QV_DESCRIBE_OUTPUT);
    session.answer(opened());
    open(session, "c", statement);
    // Rows as long as the variable would be too large to prefetch.
    session.expect(binding(text_type(29999)) + fetch_request() + prefetch_request(), Items{}.end().status(some_error));
    fetch(session, "c", Variables{QV_TYPE_TEXT, 30000});
}

TEST(Close, ThatIsLazyTravelsWithTheNextRequest) {
    Session session{{}, "LazyClose=YES"};
    session.open("c", cursor_id);
    session.answer(part(1, 1) + part(2, 11));
    next_number(session, "c");
    // No reply is set up for this close, as it sends nothing yet. It goes in front of the next
    // request, and the reply to that one holds no answer of its own for it.
    EXPECT_EQ(close(session, "c"), 0);
    session.expect(close_by_name() + immediate("x"), executed().success());
    EXPECT_EQ(session.execute("x"), 0);
}

using OpenCursor = CursorTest;

TEST_F(OpenCursor, AFailedCloseIsRepeatedByName) {
    // The first close returns the server's error, yet the client counts the cursor as closed, so
    // the second gets -180. The server may still hold it open, which is why the next request
    // begins with a close by name.
    session.expect(close_request(), Items{}.status(some_error));
    EXPECT_EQ(close(session, "c"), -121);
    EXPECT_EQ(close(session, "c"), -180);
    ping(close_by_name());

    // With protocol minor 3, no close by name is expected after the same failure.
    Session too_old{protocol_minor(3)};
    too_old.open("c", cursor_id);
    too_old.answer(Items{}.status(some_error));
    EXPECT_EQ(close(too_old, "c"), -121);
    too_old.expect_in_step();
}

TEST_F(OpenCursor, APutReportsWhatBefellItsOutputValues) {
    Variables input{QV_TYPE_INT32, 0, 2};
    input[0].set_number(1);
    // A negative indicator makes the second input row a NULL, sent as tag::null without a value.
    input[1].indicator = -1;
    // Three bytes hold two characters and the terminator, hence text_type(2) in the request. The
    // second value is 7 long and arrives cut to "de"; its indicator becomes 8, the full length
    // with a terminator.
    Variables output{QV_TYPE_TEXT, 3, 2};
    session.expect(
        Items{}
            .number(request::put, cursor_id)
            .append(text_type(2))
            .end()
            .number(value_tag::int32, 1)
            .item(tag::end_of_row)
            .item(tag::null)
            .item(tag::end_of_row)
            .end(),
        text_row("1") + Items{}.number(tag::full_length, 7U) + text_row("de").end().success({{slot::rows, 2}}));
    dbpp_put_array(session, "c", input, output, 2);
    EXPECT_EQ(session.outcome(), "101 01004");
    EXPECT_EQ(session.row_count(), 2);
    EXPECT_EQ(output[1].indicator, 8);
}

// A warning in the status of an output row gives way to an error of its values, but not to another warning.
TEST_F(OpenCursor, AnOutputRowsWarningHidesNothingThatItsValuesReported) {
    const Status row_warning{104, "01000"};
    // The value's own report stands in the first two cases: a NULL without an indicator gives
    // -181, a cut text 101. The row's 104 shows only in the third, where "de" fits and there is
    // nothing else to report.
    const struct {
        Items row;
        int16_t type;
        int32_t length;
        bool has_indicator;
        const char* outcome;
    } cases[] = {
        {Items{}.item(tag::null).end_row(row_warning), QV_TYPE_INT32, 0, false, "-181 22002"},
        {Items{}.number(tag::full_length, 7U).item(value_tag::string, "de").end_row(row_warning), QV_TYPE_TEXT, 3, true,
         "101 01004"},
        {Items{}.item(value_tag::string, "de").end_row(row_warning), QV_TYPE_TEXT, 3, true, "104 01000"},
    };
    Variables input{QV_TYPE_INT32};
    input[0].set_number(1);
    for (const auto& one : cases) {
        Variables output{one.type, one.length};
        output[0].has_indicator = one.has_indicator;
        // The row is copied because the calls that follow append to the object itself, and the
        // cases are const.
        session.answer(Items{one.row}.end().success({{slot::rows, 1}}));
        dbpp_put_array(session, "c", input, output, 1);
        EXPECT_EQ(session.outcome(), one.outcome) << &one - cases;
    }
}

TEST_F(OpenCursor, ADeletePassesOnItsNamesAndMayFindTheCursorGone) {
    session.expect(Items{}.number(request::delete_row, cursor_id).item(tag::text, "one").item(tag::text, "two"),
                   Items{}.status({-180, "24501"}));
    dbpp_delete(session, "c", "one", "two");
    EXPECT_EQ(session.code(), -180);
    // The server's -180 also closed the cursor on the client's side, so it cannot be reopened.
    EXPECT_EQ(reopen(session, "c"), -170);
}

TEST_F(OpenCursor, AResumeStartsAfreshWithOtherColumnsAndOutlivesTheOtherCursors) {
    session.open("d", 10);
    // Rows 2 to 11 are waiting when the resume comes. None of them may be served afterwards, as
    // they have one column and the resumed cursor has two.
    start_with(part(2, 11));
    session.expect(Items{}.number(request::resume, cursor_id),
                   Items{}.success({{slot::columns, 2}, {slot::reply_flags, all_cursors_closed}}));
    dbpp_resume(session, "c");
    EXPECT_EQ(close(session, "d"), -180);
    // A failed next() yields its code times 1000, apart from the row numbers. Here it is -182: one
    // variable no longer matches two columns.
    EXPECT_EQ(next(), -182'000);

    Variables two{QV_TYPE_INT32, 0, 2};
    // The columns have changed, so a new binding goes with the fetch. The number 5 and the 6 from
    // part(6, 6) form a single row of two columns.
    session.expect(hex("0745090000000000 03460000 03520000 03460100 03520000 0100") + fetch_request(),
                   Items{}.number(value_tag::int32, 5) + part(6, 6));
    EXPECT_EQ(fetch(session, "c", two), 0);
    EXPECT_EQ(two[1].number<int32_t>(), 6);

    // When the resume itself fails, the same flag closes this cursor too.
    session.answer(Items{}.status({-684, "WW019"}, {{slot::reply_flags, all_cursors_closed}}));
    dbpp_resume(session, "c");
    EXPECT_EQ(session.code(), -684);
    EXPECT_EQ(next(), -170'000);
}

TEST_F(OpenCursor, AnExplanationLeavesThePrefetchedRowsAlone) {
    start_with(rows(2, 2).end().status(row_not_found));
    // A counted text of 12 bytes spends two on its length, which leaves the 10 in the request.
    Variables plan{QV_TYPE_COUNTED_TEXT, 12};
    session.expect(Items{}.number(request::explain, cursor_id).number(type_tag::varchar, 10U, uint16_t{0}),
                   Items{}.item(value_tag::varchar, "a plan").end().success({{slot::estimate, 42}}));
    dbpp_explain(session, "c", 0, plan);
    EXPECT_EQ(plan[0].bytes(), "a plan");
    EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_ATTRIBUTE], 42);
    // No reply is set up for this fetch: row 2 must come from what was prefetched before the
    // explain.
    EXPECT_EQ(next(), 2);
}

TEST_F(OpenCursor, ADescriptionOutlivesTheCursorThatItsReplyCloses) {
    const Items decimal = Items{}.number(type_tag::numeric, uint16_t{0x8201}, uint8_t{10}, uint8_t{2});
    // Both descriptions are asked for in one request. The first part of the reply closes the
    // cursor, but the second must still be read and stored.
    session.expect(Items{}
                       .number(request::describe_cursor_output, cursor_id, uint16_t{0})
                       .number(request::describe_cursor_input, cursor_id, uint16_t{0}),
                   Items{decimal}
                           .item(tag::label, "label")
                           .item(tag::text, "name")
                           .end()
                           .success({{slot::reply_flags, all_cursors_closed}}) +
                       Items{}.number(type_tag::time, 15U, uint16_t{0}).item(tag::text).end().success());
    Variables variables{QV_TYPE_NONE, 0, 2};
    SQLDA* sqlda = variables;
    dbpp_describe_usertypes_cursor(session, "c", sqlda, QV_DESCRIBE_OUTPUT | QV_DESCRIBE_INPUT, QV_NAME_LABEL);
    ASSERT_EQ(sqlda->sqld, 2);
    const a_sqlvar* described = sqlda->sqlvar;
    EXPECT_EQ(described[0].sqltype, QV_TYPE_DECIMAL | QV_TYPE_NULLABLE);
    // A decimal packs its scale into the high byte and its precision into the low one: scale 2 and
    // precision 10 give 522.
    EXPECT_EQ(described[0].sqllen, 2 * 256 + 10);
    EXPECT_STREQ(described[0].sqlname.data, "label");
    EXPECT_EQ(variables[0].indicator, static_cast<int16_t>(0x8300));
    EXPECT_EQ(described[1].sqltype, QV_TYPE_TIME_TEXT);
    EXPECT_EQ(described[1].sqlname.length, 0);
    EXPECT_EQ(next(), -170'000);
}

// Whichever allocation fails, the call reports it or does without, and nothing leaks.
TEST(OutOfMemory, AtAnyPointOfACursorsLife) {
    CheckedState* const heap = dll_checked_state();
    // Each round lets one more allocation succeed before one fails, and starts with a new server
    // and client. The loop ends with the first round in which none failed. Without a checked heap
    // it does not run at all.
    for (int64_t passing = 0; heap != nullptr; ++passing) {
        ScriptedPeer peer;
        peer.serve([](Conversation& server) {
            server.accept_login();
            const Items row = text_row(std::string(50, 'x'));
            for (Incoming got = server.channel().receive(); got.kind == Incoming::message;
                 got = server.channel().receive()) {
                Items reply;
                // The reply is built item by item, because a failed allocation may change what the
                // client puts into a request, such as leaving out the prefetch.
                for (const Item& item : got.items()) {
                    if (item.tag == request::prepare) reply.append(prepared(4).success());
                    if (item.tag == request::open) reply.append(opened());
                    if (item.tag == request::fetch || item.tag == request::prefetch) reply.append(row).end().success();
                    if (item.tag == request::get_data)
                        reply.item(value_tag::string, std::string(50, 'x')).end().success();
                }
                server.answer(reply);
            }
        });
        Client client;
        ASSERT_EQ(client.connect(peer.connection_string()), 0);

        // Created after the connect, so that only the calls on the statement and cursor meet the
        // failure, and destroyed before the client, which is declared earlier.
        const FailingAllocation failing{*heap, passing};
        uint16_t statement = 0;
        dbpp_prepare_describe(client, nullptr, nullptr, &statement, "text", nullptr, nullptr, 0, 0);
        if (client.code() == 0) open(client, "c", statement);
        for (int step = 0; step < 6 && client.code() == 0; ++step) {
            Variables row{QV_TYPE_TEXT, 60};
            // Two fetches come first, so that get data has a current row; three more follow it.
            const int32_t code = step == 2 ? get_data(client, "c", 1, row) : fetch(client, "c", row);
            EXPECT_TRUE(code != 0 || row[0].bytes() == std::string(50, 'x')) << passing;
        }
        EXPECT_TRUE(client.code() == 0 || client.code() == -876) << passing << ": " << client.outcome();
        if (!failing.happened()) break;
    }
}

// An application may keep one SQLDA for all its fetches and change it in place between them.
TEST(KeptSqlda, EachFetchSeesWhatChangedInIt) {
    Session session;
    // Without prefetching, each fetch has to send a request, and fetch_row can look for the
    // binding in it.
    session.open("c", cursor_id, QV_OPEN_NO_PREFETCH);
    HostVariables row;
    HostVariable& first = row.add(QV_TYPE_TEXT, 8);
    HostVariable second{QV_TYPE_TEXT, 8};
    SQLDA* const sqlda = row;
    a_sqlvar& variable = sqlda->sqlvar[0];

    // Answers the next fetch with the row, and returns whether the request described this binding again.
    const auto fetch_row = [&](const Items& reply, const Items& described) {
        bool rebound = false;
        session.on_request([&, reply](Conversation& server, const Incoming& got) {
            rebound = to_hex(got.bytes).find(to_hex(described.bytes())) != std::string::npos;
            server.answer(Items{reply}.end().success());
        });
        fetch(session, "c", sqlda);
        return rebound;
    };
    const Items text_binding = binding(text_type(7));

    EXPECT_TRUE(fetch_row(text_row("one"), text_binding));
    EXPECT_EQ(first.bytes(), "one");
    EXPECT_FALSE(fetch_row(text_row("two"), text_binding));
    EXPECT_EQ(first.bytes(), "two");

    // The server is told type and length, not addresses, so a new buffer needs no new binding. The
    // client must still read the pointer afresh, or "three" would land in the first buffer.
    variable.sqldata = second.sqlvar().sqldata;
    EXPECT_FALSE(fetch_row(text_row("three"), text_binding));
    EXPECT_EQ(second.bytes(), "three");
    EXPECT_EQ(first.bytes(), "two");

    // Four bytes leave room for "fou". The indicator pointer has not moved, so the full length, 4
    // and a terminator, is still reported in the first variable.
    variable.sqllen = 4;
    EXPECT_TRUE(fetch_row(text_row("four"), binding(text_type(3))));
    EXPECT_EQ(second.bytes(), "fou");
    EXPECT_EQ(first.indicator, 5);

    // The indicator is looked up at each fetch as well: the same NULL fails without one and is
    // stored as -1 once there is one again.
    variable.sqlind = nullptr;
    fetch_row(Items{}.item(tag::null).end_row(), {});
    EXPECT_EQ(session.outcome(), "-181 22002");
    variable.sqlind = &second.indicator;
    fetch_row(Items{}.item(tag::null).end_row(), {});
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(second.indicator, -1);

    variable.sqltype = QV_TYPE_INT32;
    EXPECT_TRUE(fetch_row(Items{}.number(value_tag::int32, 5).end_row(), binding(integer_type())));
    EXPECT_EQ(second.number<int32_t>(), 5);
}

// The forms of an array's columns stand only while all of its rows stay alike.
TEST(KeptSqlda, AnArrayBindsAgainWhenAnyRowChanges) {
    Session session;
    session.open("c", cursor_id, QV_OPEN_NO_PREFETCH);
    Variables array{QV_TYPE_TEXT, 5, 2};
    SQLDA* const sqlda = array;
    const auto fetch_two = [&] {
        session.answer((text_row("hello") + text_row("hi")).end().success());
        return fetch(session, "c", sqlda, 1, 2);
    };

    // "hello" needs 6 bytes and has 5, so it is cut and its indicator is 6. The second round
    // repeats this with the binding already in place.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(fetch_two(), 101);
        EXPECT_EQ(array[0].indicator, 6) << "a text must leave room for its terminator";
        EXPECT_EQ(array[1].indicator, 0);
    }

    for (const int row : {0, 1}) sqlda->sqlvar[row].sqltype = QV_TYPE_PADDED_TEXT;
    // A value that no fetch leaves here, so that the 0 below proves that the indicator was
    // written.
    array[0].indicator = 9;
    EXPECT_EQ(fetch_two(), 0);
    EXPECT_EQ(array[0].indicator, 0) << "a padded text needs no terminator";
    EXPECT_EQ(array[0].raw(), "hello");
    EXPECT_EQ(array[1].raw(), "hi   ");

    // Only the second row changes. The rows now differ in type, and the fetch is refused; no reply
    // is set up for it.
    sqlda->sqlvar[1].sqltype = QV_TYPE_TEXT;
    fetch(session, "c", sqlda, 1, 2);
    EXPECT_EQ(session.outcome(), "-700 07W04");
    sqlda->sqlvar[0].sqltype = QV_TYPE_TEXT;
    EXPECT_EQ(fetch_two(), 101);
    EXPECT_EQ(array[0].indicator, 6);
}

}  // namespace
}  // namespace qv::test

// What the application gets wrong has its SQLCODE, and nothing is sent: the peer would fail the test.
#include "calls.h"
#include "support/session.h"

namespace qv::test {
namespace {

TEST(BadInput, NamesAndNumbersThatLeadNowhere) {
    Session session;
    const uint16_t statement = session.prepare(4);
    dbpp_declare(session, "closed", nullptr, nullptr, &statement, 0);
    Variables row{QV_TYPE_INT32};

    const std::function<void(const char*)> cursor_calls[] = {
        [&](const char* name) { fetch(session, name, row); },
        [&](const char* name) { get_data(session, name, 1, row); },
        [&](const char* name) { dbpp_put_into(session, name, row, nullptr); },
        [&](const char* name) { dbpp_update(session, name, row); },
        [&](const char* name) { dbpp_delete(session, name, nullptr, nullptr); },
        [&](const char* name) { dbpp_resume(session, name); },
        [&](const char* name) { dbpp_explain(session, name, 0, row); },
        [&](const char* name) { dbpp_describe_cursor(session, name, row, QV_DESCRIBE_OUTPUT); },
        [&](const char* name) { close(session, name); },
    };
    for (const auto& call : cursor_calls) {
        for (const auto& [name, outcome] : {std::pair<const char*, const char*>{nullptr, "-760 07W06"},
                                            {"unknown", "-170 24W01"},
                                            {"CLOSED", "-180 24501"}}) {
            call(name);
            EXPECT_EQ(session.outcome(), outcome) << &call - cursor_calls;
        }
    }

    const std::function<void(const uint16_t*)> statement_calls[] = {
        [&](const uint16_t* number) { dbpp_execute_into(session, nullptr, nullptr, number, nullptr, nullptr); },
        [&](const uint16_t* number) { dbpp_describe(session, nullptr, nullptr, number, row, QV_DESCRIBE_OUTPUT); },
        [&](const uint16_t* number) { dbpp_describe_names(session, nullptr, nullptr, number, nullptr, row, 1, 0); },
        [&](const uint16_t* number) { dbpp_declare(session, "c", nullptr, nullptr, number, 0); },
        [&](const uint16_t* number) { dbpp_dropstmt(session, nullptr, nullptr, number); },
    };
    const uint16_t unknown = 99;
    for (const auto& call : statement_calls) {
        call(nullptr);
        EXPECT_EQ(session.outcome(), "-760 07W06") << &call - statement_calls;
        call(&unknown);
        EXPECT_EQ(session.outcome(), "-130 07W02") << &call - statement_calls;
    }
    session.expect_in_step();
}

TEST(BadInput, MissingArgumentsAndTooFewVariables) {
    Session session;
    session.open("c", 9, QV_OPEN_FORWARD_ONLY);
    uint16_t statement = session.prepare(4, 2);
    Variables one{QV_TYPE_INT32};
    Variables three{QV_TYPE_INT32, 0, 3};
    Variables no_room{QV_TYPE_COUNTED_TEXT, 1};
    HostVariables none;
    const auto overstated = [&] {
        SQLDA* sqlda = one;
        sqlda->sqld = 3;
        return sqlda;
    };
    const auto foreign = [&] {
        SQLDA* sqlda = three;
        sqlda->sqldaid[5] = '!';
        return sqlda;
    };

    const std::pair<int32_t, std::function<void()>> cases[] = {
        {-760, [&] { dbpp_execute_imm(session, nullptr, 0); }},
        {-760, [&] { dbpp_prepare_exec_drop(session, nullptr, nullptr, nullptr); }},
        {-760, [&] { dbpp_prepare_describe(session, nullptr, nullptr, nullptr, "x", nullptr, nullptr, 0, 0); }},
        {-760, [&] { dbpp_prepare_describe_exec(session, nullptr, nullptr, &statement, nullptr, one, one, 0, 0); }},
        {-200, [&] { dbpp_setoption(session, 0, nullptr, nullptr, nullptr); }},
        {-300, [&] { execute(session, statement, nullptr, nullptr, 0); }},
        {-155, [&] { execute(session, statement, foreign()); }},
        {-155, [&] { fetch(session, "c", foreign()); }},
        {-155, [&] { dbpp_prepare_describe(session, nullptr, nullptr, &statement, "x", nullptr, foreign(), 0, 0); }},
        {-182, [&] { execute(session, statement, three, nullptr, 2); }},
        {-182, [&] { execute(session, statement, overstated()); }},
        {-182, [&] { fetch(session, "c", three, 1, 4); }},
        {-182, [&] { fetch(session, "c", overstated(), 1, 3); }},
        {-182, [&] { dbpp_put_array(session, "c", three, one, 3); }},
        {-182, [&] { dbpp_put_into(session, "c", nullptr, nullptr); }},
        {-182, [&] { dbpp_update(session, "c", nullptr); }},
        {-856, [&] { dbpp_put_into(session, "c", one, no_room); }},
        {-188, [&] { get_data(session, "c", 1, nullptr); }},
        {-188, [&] { dbpp_get_data(session, "c", 1, 0, one, QV_GET_DATA_SECOND_VARIABLE); }},
        {-188, [&] { dbpp_explain(session, "c", 0, none); }},
        {-188, [&] { dbpp_getoption(session, 0, nullptr, "x", nullptr); }},
        {-188, [&] { dbpp_setoption(session, 0, nullptr, "x", none); }},
        {-159, [&] { get_data(session, "c", 0, one); }},
        {-159, [&] { get_data(session, "c", 2, one); }},
        {-668, [&] { fetch(session, "c", one, 2); }},
        {-668, [&] { fetch(session, "c", nullptr, -1); }},
        {-668, [&] { dbpp_fetch(session, "c", QV_FETCH_ABSOLUTE, 1, one, 0, 0); }},
        {0, [&] { dbpp_put_array(session, "c", nullptr, one, 0); }},
        {0, [&] { dbpp_describe(session, nullptr, nullptr, &statement, nullptr, QV_DESCRIBE_OUTPUT); }},
        {0, [&] { db_backup(session, 10, 0, 0, nullptr); }},
        {0, [&] { db_backup(session, 256 + 7, 0, 0, nullptr); }},
        {-155, [&] { db_backup(session, 7, 0, 0, foreign()); }},
        {-188, [&] { db_backup(session, 3, 0, 0, nullptr); }},
        {-182, [&] { db_backup(session, 100, 0, 0, three); }},
        {-759,
         [&] {
             db_backup(session, 100, 0, 0, Variables{QV_TYPE_COUNTED_BINARY, 10, 5});
         }},
    };
    for (const auto& one_case : cases) {
        one_case.second();
        EXPECT_EQ(session.code(), one_case.first) << "case " << &one_case - cases;
    }
    session.expect_in_step();
}

TEST(BadInput, TheVariablesOfAnArrayAreCountedBeyond16Bits) {
    Session session;
    const uint16_t statement = session.prepare(9);
    session.answer(Items{}.number(tag::cursor_id, 9U).success({{slot::columns, 2}}));
    ASSERT_EQ(open(session, "c", statement), 0);
    fetch(session, "c", Variables{QV_TYPE_INT32, 0, 10}, 1, 32768);
    EXPECT_EQ(session.outcome(), "-182 07002");
}

TEST(BadInput, ValuesThatCannotBeSent) {
    const struct {
        int16_t type;
        int16_t sqllen;
        std::string data;
        const char* outcome;
    } cases[] = {
        {QV_TYPE_RAW, 4, "data", "-759 07W05"},
        {998, 4, "data", "-759 07W05"},
        {QV_TYPE_NTEXT, 5, "text", "-759 07W05"},
        {QV_TYPE_NONE, 4, "data", "-624 WW009"},
        {QV_TYPE_PADDED_TEXT, -1, "data", "-155 42W07"},
        {QV_TYPE_COUNTED_TEXT, 10, packed(uint16_t{32768}), "-155 42W07"},
        {QV_TYPE_DATE_TEXT, 10, std::string(32767, 'x'), "-155 42W07"},
        {QV_TYPE_LONG_TEXT, 0, packed(4, 5, 5), "-155 42W07"},
        {QV_TYPE_LONG_BINARY, 0, packed(-1, 0, 0), "-155 42W07"},
    };
    Session session{protocol_minor(9)};
    const uint16_t statement = session.prepare(4, 1);
    Variables holder{QV_TYPE_INT32};
    for (auto one : cases) {
        SQLDA* input = holder;
        input->sqlvar[0] = {.sqltype = one.type, .sqllen = one.sqllen, .sqldata = one.data.data()};
        execute(session, statement, input);
        EXPECT_EQ(session.outcome(), one.outcome) << one.type;
    }
}

TEST(BadInput, ATextMustEndInsideItsVariableWhereTheLoginSaysSo) {
    ScriptedPeer peer;
    peer.serve([](Conversation& server) {
        server.accept_terms();
        server.expect_request(request::login);
        server.answer(Items{}.number(tag::connection_number, 7U).success({{slot::login_flags, 1}}));
    });
    Client client;
    ASSERT_EQ(client.connect(peer.connection_string()), 0);
    execute_once(client, "text", Variables{QV_TYPE_TEXT, 4});
    EXPECT_EQ(client.outcome(), "-634 22024");
}

TEST(BadInput, AVariableRefusedByOneFetchIsRefusedByTheNext) {
    Session session;
    session.open("c", 9, QV_OPEN_NO_PREFETCH);
    session.answer(Items{}.number(value_tag::int32, 1).end_row().end().success());
    EXPECT_EQ(next_number(session, "c"), 1);

    Variables no_room{QV_TYPE_COUNTED_TEXT, 1};
    EXPECT_EQ(fetch(session, "c", no_room), -856);
    EXPECT_EQ(fetch(session, "c", no_room), -856);

    Variables uneven{QV_TYPE_COUNTED_TEXT, 10};
    uneven.add(QV_TYPE_COUNTED_TEXT, 11);
    fetch(session, "c", uneven, 1, 2);
    EXPECT_EQ(session.outcome(), "-700 07W04");
}

}  // namespace
}  // namespace qv::test

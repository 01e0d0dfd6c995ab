#include "routine.h"

#include <string_view>

#include "support/session.h"

namespace qv::test {

struct Routine::Step {
    const char* name;
    int32_t expected;
    void (*call)(Routine& routine, SQLCA* sqlca, const std::string& connection_string);
};

const Routine::Step Routine::steps_[] = {
    {"connect", QV_SQLCODE_OK,
     [](Routine&, SQLCA* sqlca, const std::string& text) { db_string_connect(sqlca, text.c_str()); }},
    {"create", QV_SQLCODE_OK,
     [](Routine&, SQLCA* sqlca, const std::string&) {
         dbpp_execute_imm(sqlca, "CREATE TEMP TABLE t(i INTEGER, s VARCHAR(1000))", 0);
     }},
    {"prepare insert", QV_SQLCODE_OK,
     [](Routine& routine, SQLCA* sqlca, const std::string&) {
         dbpp_prepare_describe(sqlca, nullptr, nullptr, &routine.insert_, "INSERT INTO t VALUES (?, ?)", nullptr,
                               nullptr, 0, 0);
     }},
    {"insert", QV_SQLCODE_OK, [](Routine& routine, SQLCA* sqlca, const std::string&) { routine.insert(sqlca, 1); }},
    {"insert", QV_SQLCODE_OK, [](Routine& routine, SQLCA* sqlca, const std::string&) { routine.insert(sqlca, 2); }},
    {"insert", QV_SQLCODE_OK, [](Routine& routine, SQLCA* sqlca, const std::string&) { routine.insert(sqlca, 3); }},
    {"prepare select", QV_SQLCODE_OK,
     [](Routine& routine, SQLCA* sqlca, const std::string&) {
         dbpp_prepare_describe(sqlca, nullptr, nullptr, &routine.select_, "SELECT i, s FROM t ORDER BY i", nullptr,
                               nullptr, 0, 0);
     }},
    {"open", QV_SQLCODE_OK,
     [](Routine& routine, SQLCA* sqlca, const std::string&) {
         dbpp_open(sqlca, "c", nullptr, nullptr, &routine.select_, nullptr, 0, 0, 0);
     }},
    {"fetch", QV_SQLCODE_OK, [](Routine& routine, SQLCA* sqlca, const std::string&) { routine.fetch(sqlca); }},
    {"fetch", QV_SQLCODE_OK, [](Routine& routine, SQLCA* sqlca, const std::string&) { routine.fetch(sqlca); }},
    {"fetch", QV_SQLCODE_OK, [](Routine& routine, SQLCA* sqlca, const std::string&) { routine.fetch(sqlca); }},
    {"fetch", QV_SQLCODE_NOT_FOUND, [](Routine& routine, SQLCA* sqlca, const std::string&) { routine.fetch(sqlca); }},
    {"long value", QV_SQLCODE_OK,
     [](Routine& routine, SQLCA* sqlca, const std::string&) { routine.read_long_value(sqlca); }},
    {"close", QV_SQLCODE_OK, [](Routine&, SQLCA* sqlca, const std::string&) { dbpp_close(sqlca, "c"); }},
    {"commit", QV_SQLCODE_OK, [](Routine&, SQLCA* sqlca, const std::string&) { dbpp_commit(sqlca, 0); }},
    // Without a connection there is nothing to end, and that is no error.
    {"disconnect", QV_SQLCODE_OK,
     [](Routine&, SQLCA* sqlca, const std::string&) { db_string_disconnect(sqlca, nullptr); }},
};

void Routine::run(SQLCA* sqlca, const std::string& connection_string, bool stop_at_failure,
                  const std::function<void(size_t)>& before) {
    for (size_t step = 0; step < step_count(); ++step) {
        if (before) before(step);
        if (!run_step(sqlca, step, connection_string, stop_at_failure)) return;
    }
    if (before) before(step_count());
}

void Routine::run_steps(SQLCA* sqlca, const std::string& connection_string, size_t first, size_t end) {
    for (size_t step = first; step < end; ++step) run_step(sqlca, step, connection_string, false);
}

bool Routine::run_step(SQLCA* sqlca, size_t step, const std::string& connection_string, bool stop_at_failure) {
    steps_[step].call(*this, sqlca, connection_string);
    codes_.push_back(sqlca->sqlcode);
    return !stop_at_failure || sqlca->sqlcode == steps_[step].expected;
}

size_t Routine::step_count() {
    return std::size(steps_);
}

const char* Routine::step_name(size_t step) {
    return steps_[step].name;
}

int32_t Routine::expected_code(size_t step) {
    return steps_[step].expected;
}

size_t Routine::first_failure() const {
    for (size_t step = 0; step < codes_.size(); ++step) {
        if (codes_[step] != steps_[step].expected) return step;
    }
    return codes_.size();
}

bool Routine::rows_are_right() const {
    if (rows_.size() > row_count || wrong_value_) return false;
    for (size_t index = 0; index < rows_.size(); ++index) {
        if (rows_[index] != expected_row(static_cast<int>(index) + 1)) return false;
    }
    return true;
}

std::string Routine::expected_row(int number) const {
    return std::to_string(number) + " row " + std::to_string(number) + " of round " + std::to_string(round_) + " " +
           varied_text(row_filler_size);
}

std::string Routine::summary() const {
    std::string text;
    for (size_t step = 0; step < codes_.size(); ++step) {
        text += (step == 0 ? "" : ", ") + std::string{step_name(step)} + " " + std::to_string(codes_[step]);
    }
    for (const std::string& row : rows_) text += "; " + row.substr(0, row.rfind(' '));
    return text;
}

void Routine::insert(SQLCA* sqlca, int number) {
    HostVariables values;
    values.add(QV_TYPE_INT32).set_number(int32_t{number});
    const std::string row = expected_row(number);
    values.add(QV_TYPE_TEXT, text_capacity).set_bytes(row.substr(row.find(' ') + 1));
    dbpp_execute_into(sqlca, nullptr, nullptr, &insert_, values, nullptr);
}

void Routine::fetch(SQLCA* sqlca) {
    HostVariables row;
    row.add(QV_TYPE_INT32);
    row.add(QV_TYPE_TEXT, text_capacity);
    dbpp_fetch(sqlca, "c", QV_FETCH_RELATIVE, 1, row, 0, 0);
    if (sqlca->sqlcode == 0) rows_.push_back(std::to_string(row[0].number<int32_t>()) + " " + row[1].bytes());
    // The end of the rows, told before the last of them came, would be a lost row.
    if (sqlca->sqlcode == QV_SQLCODE_NOT_FOUND && rows_.size() != row_count) wrong_value_ = true;
}

// A value of many packets, whose every letter is known.
void Routine::read_long_value(SQLCA* sqlca) {
    const std::string expected = varied_text(long_value_size);
    HostVariables value;
    value.add(QV_TYPE_TEXT, long_value_size + 1);
    dbpp_prepare_exec_drop(sqlca, ("SELECT '" + expected + "'").c_str(), nullptr, value);
    if (sqlca->sqlcode == 0 && value[0].bytes() != expected) wrong_value_ = true;
}

bool Routine::reads_ahead(size_t step) {
    return std::string_view{steps_[step].name} == "fetch";
}

bool Routine::may_fail_quietly(size_t step) {
    return step == step_count() - 1;
}

bool is_link_failure(int32_t code) {
    switch (code) {
        case QV_SQLCODE_CONNECTION_LOST:
        case QV_SQLCODE_COMMUNICATION_ERROR:
        case QV_SQLCODE_NOT_CONNECTED:
        case QV_SQLCODE_CONNECTION_FAILED:
        case QV_SQLCODE_SERVER_NOT_FOUND: return true;
        default: return false;
    }
}

bool answers_in_step(SQLCA* sqlca, int round) {
    const std::string expected = "in step " + std::to_string(round);
    HostVariables answer;
    answer.add(QV_TYPE_TEXT, 41);
    dbpp_prepare_exec_drop(sqlca, ("SELECT '" + expected + "'").c_str(), nullptr, answer);
    return sqlca->sqlcode == 0 && answer[0].bytes() == expected;
}

}  // namespace qv::test

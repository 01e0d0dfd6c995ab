// db_backup. The operation codes are the server's; the library knows only the shape of each one's exchange.
#include <algorithm>
#include <array>

#include "esql/host_types.h"
#include "esql/statement/host_variables.h"
#include "esql/statement/statement_call.h"
#include "request/backup_requests.h"

namespace qv {
namespace {

// Receives a step's text in the SQLCA's message area.
class TextTarget {
public:
    explicit TextTarget(SQLCA& sqlca) {
        item_.type = wire_type::string;
        item_.length = sizeof sqlca.sqlerrmc;
        item_.first_row = {reinterpret_cast<uint8_t*>(sqlca.sqlerrmc), &indicator_, &length_};
    }

    [[nodiscard]] const a_bind_item& item() const { return item_; }
    [[nodiscard]] bool arrived() const { return indicator_ == 0; }

private:
    a_bind_item item_;
    int32_t indicator_ = indicator_null;
    int32_t length_ = 0;
};

void report_operands(SQLCA& sqlca, const a_backup_step& step) {
    set_row_count(sqlca, step.first_operand);
    set_attribute(sqlca, step.second_operand);
}

void plain_step(a_sqlca_context& context, a_backup_step step, SQLDA*) {
    uint32_t count = 0;
    run_request(context, i_cs_BackupRequest, step, count);
}

void counting_step(a_sqlca_context& context, a_backup_step step, SQLDA*) {
    uint32_t count = 0;
    if (run_request(context, i_cs_BackupRequest, step, count)) set_row_count(context.sqlca, count);
}

void wide_operand_step(a_sqlca_context& context, a_backup_step step, SQLDA*) {
    const uint64_t value = (uint64_t{step.second_operand} << 32) | step.first_operand;
    run_request(context, i_cs_BackupRequest52, step.operation, value);
}

void text_step(a_sqlca_context& context, a_backup_step step, SQLDA*) {
    TextTarget text{context.sqlca};
    run_request(context, i_cs_BackupReadBlock, step, text.item());
    report_operands(context.sqlca, step);
}

void data_step(a_sqlca_context& context, a_backup_step step, SQLDA* sqlda) {
    CallBinding data;
    if (!data.bind_first_output(context, sqlda)) return;
    TextTarget text{context.sqlca};
    bool more_data = false;
    if (run_request(context, i_cs_BackupReadData, step, text.item(), data.item(0), more_data))
        data.set_fetched_lengths();
    report_operands(context.sqlca, step);
    if (int16_t* indicator = sqlda->sqlvar[0].sqlind; indicator != nullptr && (text.arrived() || more_data))
        *indicator = 1;
}

sqlcode check_total_variables(SQLDA* sqlda, size_t count) {
    if (sqlda == nullptr || sqlda_variables(*sqlda).size() < count) return sqlcode::sqlda_too_small;
    const auto takes_total = [](const a_sqlvar& variable) {
        return variable.sqltype == QV_TYPE_COUNTED_BINARY && variable.sqldata != nullptr;
    };
    return std::ranges::all_of(sqlda_variables(*sqlda).first(count), takes_total) ? sqlcode::ok
                                                                                  : sqlcode::invalid_host_type;
}

void totals_step(a_sqlca_context& context, a_backup_step step, SQLDA* sqlda) {
    a_backup_totals totals;
    if (const sqlcode problem = check_total_variables(sqlda, totals.wide.size()); problem != sqlcode::ok) {
        refuse(context, problem);
        return;
    }
    if (run_request(context, i_cs_BackupOp100, step.operation, totals)) {
        set_row_count(context.sqlca, totals.count);
        set_attribute(context.sqlca, totals.detail_1);
        context.sqlca.sqlerrd[QV_DETAIL_RUNNING_COUNT] = static_cast<int32_t>(totals.detail_2);
    }
    auto variable = sqlda_variables(*sqlda).begin();
    for (const int64_t total : totals.wide) {
        le_put(static_cast<uint8_t*>(variable->sqldata) + sizeof(count_prefix), total);
        (variable++)->sqllen = sizeof total;
    }
}

// Which of the caller's two arguments are sent; the others go as 0.
enum class sends : uint8_t { neither, argument1, both };

struct a_backup_operation {
    uint8_t code;
    sends arguments;
    void (*run)(a_sqlca_context& context, a_backup_step step, SQLDA* sqlda);
};

constexpr auto backup_operations = std::to_array<a_backup_operation>({
    {1, sends::both, counting_step},       {2, sends::argument1, text_step},      {3, sends::both, data_step},
    {4, sends::argument1, plain_step},     {5, sends::neither, plain_step},       {6, sends::both, data_step},
    {7, sends::both, counting_step},       {8, sends::both, data_step},           {9, sends::both, plain_step},
    {51, sends::both, counting_step},      {52, sends::both, data_step},          {53, sends::both, data_step},
    {54, sends::neither, plain_step},      {100, sends::neither, totals_step},    {101, sends::both, data_step},
    {102, sends::both, wide_operand_step}, {103, sends::neither, plain_step},     {104, sends::both, data_step},
    {105, sends::both, data_step},         {112, sends::both, wide_operand_step}, {113, sends::both, wide_operand_step},
    {114, sends::both, wide_operand_step},
});

void backup(a_sqlca_context& context, SQLDA* sqlda, uint32_t code, uint32_t argument1, uint32_t argument2) {
    const auto* operation = std::ranges::find(backup_operations, code, &a_backup_operation::code);
    if (!sqlda_check_id(context, sqlda) || operation == backup_operations.end()) return;
    const a_backup_step step{.operation = operation->code,
                             .first_operand = operation->arguments == sends::both ? argument2 : 0,
                             .second_operand = operation->arguments != sends::neither ? argument1 : 0};
    operation->run(context, step, sqlda);
}

}  // namespace
}  // namespace qv

using namespace qv;

void db_backup(SQLCA* sqlca, uint32_t operation, uint32_t argument1, uint32_t argument2, SQLDA* sqlda) {
    receiving_call(sqlca, sqlda, backup, operation, argument1, argument2);
}

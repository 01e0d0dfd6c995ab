// A statement's life on the server: prepare, describe, execute and drop.
#pragma once

#include <cstdint>
#include <string_view>

#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/describe.h"

namespace qv {

// Filled by a prepare.
struct a_statement_handle {
    // 0 while the statement has never been prepared.
    uint32_t statement_id = 0;
    uint16_t input_count = 0;
    uint8_t attribute = 0;
};

struct a_prepare_request {
    std::string_view text;
    // Sent as it is.
    uint16_t option = 0;

    // From the reply: count_slot::prepare_detail.
    uint32_t detail = 0;
};

// From the reply: count_slot::rows and count_slot::accumulated.
struct a_execute_counts {
    uint32_t rows = 0;
    uint32_t accumulated = 0;
};

struct a_execute_request {
    // Either may be null. The input values of all rows are one row of the list.
    const a_bind_list* input = nullptr;
    const a_bind_list* output = nullptr;
    uint16_t rows = 1;
    bool drop_after_execute = false;
    // For a combined request: the caller takes whatever output there is, even with no list for it.
    bool output_checked = false;

    a_execute_counts counts{};
    // From a combined request: false when the server only prepared the statement, or never came to execute it.
    bool drop_allowed = false;
};

struct a_execute_immediate_request {
    std::string_view text;

    // From the reply: count_slot::prepare_detail.
    uint32_t detail = 0;
    a_execute_counts counts{};
};

// The drop costs no round trip: it travels with the next request and is not answered.
[[nodiscard]] worker_result i_cs_DropStatementIfConnected(c_client_connection& connection,
                                                          const a_statement_handle& statement);

// Each kind of prepare first drops the statement that the handle held before.
[[nodiscard]] worker_result i_cs_Prepare(c_client_connection& connection, a_request_status& status,
                                         a_statement_handle& statement, a_prepare_request& prepare);

[[nodiscard]] worker_result i_cs_Describe(c_client_connection& connection, a_request_status& status,
                                          const a_statement_handle& statement, a_describe_request& describe);

[[nodiscard]] worker_result i_cs_ExecuteArray(c_client_connection& connection, a_request_status& status,
                                              const a_statement_handle& statement, a_execute_request& execute);

[[nodiscard]] worker_result i_cs_ExecuteImmediate(c_client_connection& connection, a_request_status& status,
                                                  a_execute_immediate_request& request);

// The combined requests take one round trip. When a later step fails, they drop the statement again.
[[nodiscard]] worker_result i_cs_PrepareDescribe(c_client_connection& connection, a_request_status& status,
                                                 a_statement_handle& statement, a_prepare_request& prepare,
                                                 a_describe_request& describe);

[[nodiscard]] worker_result i_cs_PrepareDescribeExecute(c_client_connection& connection, a_request_status& status,
                                                        a_statement_handle& statement, a_prepare_request& prepare,
                                                        a_describe_request& describe, a_execute_request& execute);

}  // namespace qv

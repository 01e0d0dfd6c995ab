// The steps of a backup. The server gives the operations and their numbers a meaning; each worker here knows only the
// shape of one kind of exchange.
#pragma once

#include <array>
#include <cstdint>

#include "request/bind_list.h"
#include "request/client_connection.h"

namespace qv {

// An operation that has no use for an operand sends 0.
struct a_backup_step {
    uint8_t operation = 0;
    uint32_t first_operand = 0;
    // Only its low 16 bits are sent.
    uint32_t second_operand = 0;
};

struct a_backup_totals {
    uint32_t count = 0;
    uint32_t detail_1 = 0;
    uint32_t detail_2 = 0;
    // count_slot::backup_wide_1 to 5. The last two are unknown, not 0, when the server leaves them out.
    std::array<int64_t, 5> wide{0, 0, 0, -1, -1};
};

// A step that returns at most a count.
[[nodiscard]] worker_result i_cs_BackupRequest(c_client_connection& connection, a_request_status& status,
                                               const a_backup_step& step, uint32_t& count);

// A step that returns a text and two numbers, which replace the operands; a number that is left out is 0.
[[nodiscard]] worker_result i_cs_BackupReadBlock(c_client_connection& connection, a_request_status& status,
                                                 a_backup_step& step, const a_bind_item& text);

// A step that returns a text and data. The server may replace either operand.
[[nodiscard]] worker_result i_cs_BackupReadData(c_client_connection& connection, a_request_status& status,
                                                a_backup_step& step, const a_bind_item& text, const a_bind_item& data,
                                                bool& more_data);

[[nodiscard]] worker_result i_cs_BackupOp100(c_client_connection& connection, a_request_status& status,
                                             uint8_t operation, a_backup_totals& totals);

// A step whose one operand has 64 bits.
[[nodiscard]] worker_result i_cs_BackupRequest52(c_client_connection& connection, a_request_status& status,
                                                 uint8_t operation, uint64_t value);

}  // namespace qv

// The vocabulary of the request protocol. The tags of values and type descriptors are in wire_types.h.
#pragma once

#include <cstdint>

namespace qv {

enum class item_tag : uint8_t {
    // Ends a list or a record, in either direction.
    end = 0,

    // The first item of a request.
    find_server = 1,
    time_change = 3,
    change_char_charset = 4,
    change_nchar_charset = 5,
    server_string = 6,
    start_database = 7,
    stop_server = 8,
    stop_database = 9,
    ping = 10,
    login = 16,
    security_token = 18,
    disconnect = 19,
    prepare = 22,
    drop_statement = 23,
    execute = 24,
    execute_immediate = 25,
    describe_input = 27,
    describe_output = 28,
    open_cursor = 33,
    close_cursor = 34,
    fetch = 35,
    prefetch = 36,
    cursor_position = 37,
    get_data = 38,
    put = 39,
    update = 40,
    delete_row = 41,
    resume = 42,
    explain = 43,
    describe_cursor_input = 45,
    describe_cursor_output = 46,
    check_cursor = 47,
    close_by_name = 48,
    set_option = 49,
    get_option = 50,
    backup_step = 51,
    backup_value = 52,
    delete_file = 53,
    needs_quotes = 56,
    commit = 58,
    rollback = 59,
    commit_mode_2 = 60,
    column_bindings = 69,

    // Further items of a request.
    column_binding = 70,
    prepare_option = 136,

    // Items of a reply.
    server_message = 2,
    statement_id = 29,
    statement_details = 30,
    cursor_id = 44,
    interruption = 64,
    status_record = 65,
    success = 66,
    count = 67,
    wide_count = 68,
    column_label = 74,
    connection_number = 133,
    message_text = 135,

    // A name, a column name or a message argument.
    string = 134,

    // The descriptor of a variable that takes no value.
    no_type = 73,

    // What may stand in place of a value, before it, or after the last of a row.
    no_data = 101,
    full_length = 102,
    null_value = 103,
    end_of_row = 132,

    // Values whose tags do not follow from their types alone.
    char_value = 107,
    padded_char_value = 108,
    numeric_value = 115,
    nchar_value = 128,
    padded_nchar_value = 129,

    // The pieces of a long value.
    long_header = 192,
    inline_chunk = 193,
    long_end = 194,
    direct_chunk = 195,
};

// What a count item of a reply stands for.
enum class count_slot : uint8_t {
    // Added up over the calls on an SQLCA.
    accumulated = 1,
    rows = 2,
    // Passed on from an open or an explain.
    estimate = 3,
    // Passed on from a prepare, also from one that failed.
    prepare_detail = 4,
    // Passed on from a fetch.
    fetch_detail = 5,
    columns = 6,
    backup_count = 7,
    backup_first_operand = 8,
    backup_detail_1 = 9,
    backup_second_operand = 10,
    backup_detail_2 = 11,
    backup_wide_1 = 12,
    backup_wide_2 = 13,
    backup_wide_3 = 14,
    server_flags = 15,
    granted_open_flags = 16,
    reply_flags = 17,
    cursor_state = 18,
    login_flags = 19,
    backup_wide_4 = 20,
    stop_prefetching = 21,
    backup_wide_5 = 22,
    put_detail = 23,
};

enum class reply_flag : uint32_t {
    description_complete = 0x01,
    discard_prefetched = 0x02,
    // The cursors that close with their transaction are closed.
    transaction_cursors_closed = 0x10,
    all_cursors_closed = 0x20,
    // Some cursors may be closed; the client is to ask which.
    check_cursors = 0x40,
    // Even after this commit, the next one must reach the server.
    commit_still_needed = 0x80,
};

}  // namespace qv

// The numbers of the request protocol, as a server knows them.
#pragma once

#include <cstdint>

namespace qv::test {

// The first item of a request.
namespace request {
enum : uint8_t {
    find_server = 1,
    time_zone = 3,
    char_charset = 4,
    nchar_charset = 5,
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
    open = 33,
    close = 34,
    fetch = 35,
    prefetch = 36,
    position = 37,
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
    backup = 52,
    delete_file = 53,
    needs_quotes = 56,
    commit = 58,
    rollback = 59,
    commit_second_form = 60,
    bindings = 69,
};
}  // namespace request

// The items inside requests and replies.
namespace tag {
enum : uint8_t {
    end = 0,
    server_message = 2,
    statement_id = 29,
    statement_details = 30,
    cursor_id = 44,
    interruption = 64,
    status = 65,
    success = 66,
    count = 67,
    wide_count = 68,
    binding = 70,
    label = 74,
    no_data = 101,
    full_length = 102,
    null = 103,
    end_of_row = 132,
    connection_number = 133,
    text = 134,
    message_text = 135,
    prepare_option = 136,
    long_header = 192,
    inline_chunk = 193,
    long_end = 194,
    direct_chunk = 195,
};
}  // namespace tag

// Type descriptors.
namespace type_tag {
enum : uint8_t {
    none = 73,
    int64 = 75,
    binary = 76,
    bit = 77,
    string = 78,
    date = 79,
    decimal = 80,
    float64 = 81,
    int32 = 82,
    long_binary = 83,
    long_text = 84,
    numeric = 85,
    float32 = 86,
    int16 = 87,
    time = 88,
    timestamp = 89,
    timestamp_record = 90,
    uint8 = 91,
    uint32 = 92,
    uint64 = 93,
    uint16 = 94,
    varchar = 95,
    nstring = 97,
    nvarchar = 98,
    long_ntext = 99,
};
}  // namespace type_tag

namespace value_tag {
enum : uint8_t {
    int64 = 104,
    binary = 105,
    bit = 106,
    string = 107,
    padded_string = 108,
    date = 109,
    decimal = 110,
    float64 = 111,
    int32 = 112,
    long_binary = 113,
    long_text = 114,
    numeric = 115,
    float32 = 116,
    int16 = 117,
    time = 118,
    timestamp = 119,
    timestamp_record = 120,
    uint8 = 121,
    uint32 = 122,
    uint64 = 123,
    uint16 = 124,
    varchar = 125,
    nstring = 128,
    nvarchar = 130,
    long_ntext = 131,
};
}  // namespace value_tag

// What a count item of a reply's tail counts.
namespace slot {
enum : uint8_t {
    effort = 1,
    rows = 2,
    estimate = 3,
    error_position = 4,
    distance = 5,
    columns = 6,
    server_flags = 15,
    open_flags = 16,
    reply_flags = 17,
    cursor_state = 18,
    login_flags = 19,
    stop_prefetching = 21,
};
}  // namespace slot

}  // namespace qv::test

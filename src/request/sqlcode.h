// The outcomes that the library reports or acts on. A server may send any other value, which is passed on as it is.
#pragma once

#include <cstdint>

#include "qvlib.h"

namespace qv {

enum class sqlcode : int32_t {
    ok = QV_SQLCODE_OK,
    lowest_server_error = QV_SQLCODE_LOWEST_SERVER_ERROR,
    kerberos_unavailable = QV_SQLCODE_KERBEROS_UNAVAILABLE,
    kerberos_login_failed = QV_SQLCODE_KERBEROS_LOGIN_FAILED,
    server_start_code_17 = QV_SQLCODE_SERVER_START_CODE_17,
    server_start_code_15 = QV_SQLCODE_SERVER_START_CODE_15,
    server_start_code_13 = QV_SQLCODE_SERVER_START_CODE_13,
    client_out_of_memory = QV_SQLCODE_CLIENT_OUT_OF_MEMORY,
    charset_refused = QV_SQLCODE_CHARSET_REFUSED,
    invalid_variable_length = QV_SQLCODE_INVALID_VARIABLE_LENGTH,
    prefetch_failed = QV_SQLCODE_PREFETCH_FAILED,
    server_start_code_12 = QV_SQLCODE_SERVER_START_CODE_12,
    connection_refused = QV_SQLCODE_CONNECTION_REFUSED,
    connection_failed = QV_SQLCODE_CONNECTION_FAILED,
    encryption_failed = QV_SQLCODE_ENCRYPTION_FAILED,
    server_start_code_16 = QV_SQLCODE_SERVER_START_CODE_16,
    missing_argument = QV_SQLCODE_MISSING_ARGUMENT,
    invalid_host_type = QV_SQLCODE_INVALID_HOST_TYPE,
    data_source_unusable = QV_SQLCODE_DATA_SOURCE_UNUSABLE,
    init_failed = QV_SQLCODE_INIT_FAILED,
    not_initialized = QV_SQLCODE_NOT_INITIALIZED,
    invalid_parameter = QV_SQLCODE_INVALID_PARAMETER,
    array_rows_differ = QV_SQLCODE_ARRAY_ROWS_DIFFER,
    resume_closed_cursor = QV_SQLCODE_RESUME_CLOSED_CURSOR,
    cursor_forward_only = QV_SQLCODE_CURSOR_FORWARD_ONLY,
    invalid_descriptor = QV_SQLCODE_INVALID_DESCRIPTOR,
    descriptor_assignment = QV_SQLCODE_DESCRIPTOR_ASSIGNMENT,
    invalid_descriptor_index = QV_SQLCODE_INVALID_DESCRIPTOR_INDEX,
    unterminated_string = QV_SQLCODE_UNTERMINATED_STRING,
    untyped_value = QV_SQLCODE_UNTYPED_VALUE,
    connection_lost = QV_SQLCODE_CONNECTION_LOST,
    server_error_306 = QV_SQLCODE_SERVER_ERROR_306,
    runtime_failure = QV_SQLCODE_RUNTIME_FAILURE,
    cancelled = QV_SQLCODE_CANCELLED,
    sqlca_busy = QV_SQLCODE_SQLCA_BUSY,
    integrated_login_failed = QV_SQLCODE_INTEGRATED_LOGIN_FAILED,
    no_user_or_password = QV_SQLCODE_NO_USER_OR_PASSWORD,
    invalid_option = QV_SQLCODE_INVALID_OPTION,
    row_unavailable = QV_SQLCODE_ROW_UNAVAILABLE,
    not_enough_variables = QV_SQLCODE_NOT_ENOUGH_VARIABLES,
    sqlda_too_small = QV_SQLCODE_SQLDA_TOO_SMALL,
    no_indicator = QV_SQLCODE_NO_INDICATOR,
    cursor_not_open = QV_SQLCODE_CURSOR_NOT_OPEN,
    cursor_already_open = QV_SQLCODE_CURSOR_ALREADY_OPEN,
    cursor_not_declared = QV_SQLCODE_CURSOR_NOT_DECLARED,
    invalid_column_number = QV_SQLCODE_INVALID_COLUMN_NUMBER,
    conversion_failed = QV_SQLCODE_CONVERSION_FAILED,
    invalid_sqlda = QV_SQLCODE_INVALID_SQLDA,
    no_user_id = QV_SQLCODE_NO_USER_ID,
    invalid_statement_text = QV_SQLCODE_INVALID_STATEMENT_TEXT,
    syntax_error = QV_SQLCODE_SYNTAX_ERROR,
    unknown_statement = QV_SQLCODE_UNKNOWN_STATEMENT,
    unknown_connection = QV_SQLCODE_UNKNOWN_CONNECTION,
    login_failed = QV_SQLCODE_LOGIN_FAILED,
    not_connected = QV_SQLCODE_NOT_CONNECTED,
    server_not_found = QV_SQLCODE_SERVER_NOT_FOUND,
    server_already_running = QV_SQLCODE_SERVER_ALREADY_RUNNING,
    connection_string_error = QV_SQLCODE_CONNECTION_STRING_ERROR,
    missing_identifier = QV_SQLCODE_MISSING_IDENTIFIER,
    protocol_mismatch = QV_SQLCODE_PROTOCOL_MISMATCH,
    database_name_needed = QV_SQLCODE_DATABASE_NAME_NEEDED,
    server_start_code_4 = QV_SQLCODE_SERVER_START_CODE_4,
    communication_error = QV_SQLCODE_COMMUNICATION_ERROR,
    invalid_database = QV_SQLCODE_INVALID_DATABASE,
    database_not_found = QV_SQLCODE_DATABASE_NOT_FOUND,
    database_start_failed = QV_SQLCODE_DATABASE_START_FAILED,
    server_start_code_255 = QV_SQLCODE_SERVER_START_CODE_255,
    server_start_failed = QV_SQLCODE_SERVER_START_FAILED,
    server_start_refused = QV_SQLCODE_SERVER_START_REFUSED,
    database_already_running = QV_SQLCODE_DATABASE_ALREADY_RUNNING,
    database_not_running = QV_SQLCODE_DATABASE_NOT_RUNNING,
    nothing_to_start = QV_SQLCODE_NOTHING_TO_START,
    not_found = QV_SQLCODE_NOT_FOUND,
    truncated = QV_SQLCODE_TRUNCATED,
    no_value = QV_SQLCODE_NO_VALUE,
    row_warning = QV_SQLCODE_ROW_WARNING,
    cursor_not_opened = QV_SQLCODE_CURSOR_NOT_OPENED,
    not_executed = QV_SQLCODE_NOT_EXECUTED,
    charset_differs = QV_SQLCODE_CHARSET_DIFFERS,
    charset_unsupported = QV_SQLCODE_CHARSET_UNSUPPORTED,
    language_unsupported = QV_SQLCODE_LANGUAGE_UNSUPPORTED,
    locale_unsupported = QV_SQLCODE_LOCALE_UNSUPPORTED,
    needs_quotes = QV_SQLCODE_NEEDS_QUOTES,
    highest_server_warning = QV_SQLCODE_HIGHEST_SERVER_WARNING,
};

[[nodiscard]] constexpr bool is_error(sqlcode code) {
    return code < sqlcode::ok;
}

[[nodiscard]] constexpr bool is_warning(sqlcode code) {
    return code > sqlcode::ok;
}

}  // namespace qv

// The outcomes that the library reports or acts on. A server may send any other value, which is passed on as it is.
#pragma once

#include <cstdint>

#include "qvlib.h"

namespace qv {

enum class sqlcode : int32_t {
    ok = QV_SQLE_OK,
    lowest_server_error = QV_SQLE_LOWEST_SERVER_ERROR,
    kerberos_unavailable = QV_SQLE_KERBEROS_UNAVAILABLE,
    kerberos_login_failed = QV_SQLE_KERBEROS_LOGIN_FAILED,
    server_start_code_17 = QV_SQLE_SERVER_START_CODE_17,
    server_start_code_15 = QV_SQLE_SERVER_START_CODE_15,
    server_start_code_13 = QV_SQLE_SERVER_START_CODE_13,
    client_out_of_memory = QV_SQLE_CLIENT_OUT_OF_MEMORY,
    charset_refused = QV_SQLE_CHARSET_REFUSED,
    invalid_variable_length = QV_SQLE_INVALID_VARIABLE_LENGTH,
    prefetch_failed = QV_SQLE_PREFETCH_FAILED,
    server_start_code_12 = QV_SQLE_SERVER_START_CODE_12,
    connection_refused = QV_SQLE_CONNECTION_REFUSED,
    connection_failed = QV_SQLE_CONNECTION_FAILED,
    encryption_failed = QV_SQLE_ENCRYPTION_FAILED,
    server_start_code_16 = QV_SQLE_SERVER_START_CODE_16,
    missing_argument = QV_SQLE_MISSING_ARGUMENT,
    invalid_host_type = QV_SQLE_INVALID_HOST_TYPE,
    data_source_unusable = QV_SQLE_DATA_SOURCE_UNUSABLE,
    init_failed = QV_SQLE_INIT_FAILED,
    not_initialized = QV_SQLE_NOT_INITIALIZED,
    invalid_parameter = QV_SQLE_INVALID_PARAMETER,
    array_rows_differ = QV_SQLE_ARRAY_ROWS_DIFFER,
    resume_closed_cursor = QV_SQLE_RESUME_CLOSED_CURSOR,
    cursor_forward_only = QV_SQLE_CURSOR_FORWARD_ONLY,
    invalid_descriptor = QV_SQLE_INVALID_DESCRIPTOR,
    descriptor_assignment = QV_SQLE_DESCRIPTOR_ASSIGNMENT,
    invalid_descriptor_index = QV_SQLE_INVALID_DESCRIPTOR_INDEX,
    unterminated_string = QV_SQLE_UNTERMINATED_STRING,
    untyped_value = QV_SQLE_UNTYPED_VALUE,
    connection_lost = QV_SQLE_CONNECTION_LOST,
    server_error_306 = QV_SQLE_SERVER_ERROR_306,
    runtime_failure = QV_SQLE_RUNTIME_FAILURE,
    cancelled = QV_SQLE_CANCELLED,
    sqlca_busy = QV_SQLE_SQLCA_BUSY,
    integrated_login_failed = QV_SQLE_INTEGRATED_LOGIN_FAILED,
    no_user_or_password = QV_SQLE_NO_USER_OR_PASSWORD,
    invalid_option = QV_SQLE_INVALID_OPTION,
    row_unavailable = QV_SQLE_ROW_UNAVAILABLE,
    not_enough_variables = QV_SQLE_NOT_ENOUGH_VARIABLES,
    sqlda_too_small = QV_SQLE_SQLDA_TOO_SMALL,
    no_indicator = QV_SQLE_NO_INDICATOR,
    cursor_not_open = QV_SQLE_CURSOR_NOT_OPEN,
    cursor_already_open = QV_SQLE_CURSOR_ALREADY_OPEN,
    cursor_not_declared = QV_SQLE_CURSOR_NOT_DECLARED,
    invalid_column_number = QV_SQLE_INVALID_COLUMN_NUMBER,
    conversion_failed = QV_SQLE_CONVERSION_FAILED,
    invalid_sqlda = QV_SQLE_INVALID_SQLDA,
    no_user_id = QV_SQLE_NO_USER_ID,
    invalid_statement_text = QV_SQLE_INVALID_STATEMENT_TEXT,
    syntax_error = QV_SQLE_SYNTAX_ERROR,
    unknown_statement = QV_SQLE_UNKNOWN_STATEMENT,
    unknown_connection = QV_SQLE_UNKNOWN_CONNECTION,
    login_failed = QV_SQLE_LOGIN_FAILED,
    not_connected = QV_SQLE_NOT_CONNECTED,
    server_not_found = QV_SQLE_SERVER_NOT_FOUND,
    server_already_running = QV_SQLE_SERVER_ALREADY_RUNNING,
    connection_string_error = QV_SQLE_CONNECTION_STRING_ERROR,
    missing_identifier = QV_SQLE_MISSING_IDENTIFIER,
    protocol_mismatch = QV_SQLE_PROTOCOL_MISMATCH,
    database_name_needed = QV_SQLE_DATABASE_NAME_NEEDED,
    server_start_code_4 = QV_SQLE_SERVER_START_CODE_4,
    communication_error = QV_SQLE_COMMUNICATION_ERROR,
    invalid_database = QV_SQLE_INVALID_DATABASE,
    database_not_found = QV_SQLE_DATABASE_NOT_FOUND,
    database_start_failed = QV_SQLE_DATABASE_START_FAILED,
    server_start_code_255 = QV_SQLE_SERVER_START_CODE_255,
    server_start_failed = QV_SQLE_SERVER_START_FAILED,
    server_start_refused = QV_SQLE_SERVER_START_REFUSED,
    database_already_running = QV_SQLE_DATABASE_ALREADY_RUNNING,
    database_not_running = QV_SQLE_DATABASE_NOT_RUNNING,
    nothing_to_start = QV_SQLE_NOTHING_TO_START,
    not_found = QV_SQLE_NOT_FOUND,
    truncated = QV_SQLE_TRUNCATED,
    no_value = QV_SQLE_NO_VALUE,
    row_warning = QV_SQLE_ROW_WARNING,
    cursor_not_opened = QV_SQLE_CURSOR_NOT_OPENED,
    not_executed = QV_SQLE_NOT_EXECUTED,
    charset_differs = QV_SQLE_CHARSET_DIFFERS,
    charset_unsupported = QV_SQLE_CHARSET_UNSUPPORTED,
    language_unsupported = QV_SQLE_LANGUAGE_UNSUPPORTED,
    locale_unsupported = QV_SQLE_LOCALE_UNSUPPORTED,
    needs_quotes = QV_SQLE_NEEDS_QUOTES,
    highest_server_warning = QV_SQLE_HIGHEST_SERVER_WARNING,
};

[[nodiscard]] constexpr bool is_error(sqlcode code) {
    return code < sqlcode::ok;
}

[[nodiscard]] constexpr bool is_warning(sqlcode code) {
    return code > sqlcode::ok;
}

}  // namespace qv

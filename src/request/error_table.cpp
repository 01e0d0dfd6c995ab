/*
 * Finds the message and the SQLSTATE of an SQLCODE by binary search in a table fixed at compile
 * time. The table is sorted by code, and a static assertion holds it to that. sqlstate_of is built
 * on find_error_entry and differs only in what it gives for a code without a row: a state instead
 * of null. Nothing here changes at run time, so calls need no order and no lock.
 */
#include "request/error_table.h"

#include <algorithm>

#include "utils/message_ids.h"

namespace qv {
namespace {

// Each row gives a code, its message and its SQLSTATE in packed form. The ODBC states are left out
// of these rows, so both stay at their default of 0, which means none. A new row belongs where the
// value of its code puts it, not beside rows of a similar subject; that is why the server start
// codes are scattered. Many codes share a state, 08001 above all, so a state cannot be turned back
// into its code. A code added to the enumeration but not here has no message, and sqlstate_of
// reports it as 00000.
constexpr a_error_table_row error_table[] = {
    {sqlcode::lowest_server_error, msg::sqlcode_lowest_server_error, sqlstate_pack("HY000")},
    {sqlcode::kerberos_unavailable, msg::sqlcode_kerberos_unavailable, sqlstate_pack("28000")},
    {sqlcode::kerberos_login_failed, msg::sqlcode_kerberos_login_failed, sqlstate_pack("28000")},
    {sqlcode::server_start_code_17, msg::sqlcode_server_start_code_17, sqlstate_pack("08001")},
    {sqlcode::server_start_code_15, msg::sqlcode_server_start_code_15, sqlstate_pack("08001")},
    {sqlcode::server_start_code_13, msg::sqlcode_server_start_code_13, sqlstate_pack("08001")},
    {sqlcode::client_out_of_memory, msg::sqlcode_client_out_of_memory, sqlstate_pack("08W65")},
    {sqlcode::charset_refused, msg::sqlcode_charset_refused, sqlstate_pack("08001")},
    {sqlcode::invalid_variable_length, msg::sqlcode_invalid_variable_length, sqlstate_pack("07W08")},
    {sqlcode::prefetch_failed, msg::sqlcode_prefetch_failed, sqlstate_pack("HY000")},
    {sqlcode::server_start_code_12, msg::sqlcode_server_start_code_12, sqlstate_pack("08001")},
    {sqlcode::connection_refused, msg::sqlcode_connection_refused, sqlstate_pack("08001")},
    {sqlcode::connection_failed, msg::sqlcode_connection_failed, sqlstate_pack("08001")},
    {sqlcode::encryption_failed, msg::sqlcode_encryption_failed, sqlstate_pack("08001")},
    {sqlcode::server_start_code_16, msg::sqlcode_server_start_code_16, sqlstate_pack("08001")},
    {sqlcode::missing_argument, msg::sqlcode_missing_argument, sqlstate_pack("07W06")},
    {sqlcode::invalid_host_type, msg::sqlcode_invalid_host_type, sqlstate_pack("07W05")},
    {sqlcode::data_source_unusable, msg::sqlcode_data_source_unusable, sqlstate_pack("08W54")},
    {sqlcode::init_failed, msg::sqlcode_init_failed, sqlstate_pack("WW024")},
    {sqlcode::not_initialized, msg::sqlcode_not_initialized, sqlstate_pack("55W07")},
    {sqlcode::invalid_parameter, msg::sqlcode_invalid_parameter, sqlstate_pack("08W24")},
    {sqlcode::array_rows_differ, msg::sqlcode_array_rows_differ, sqlstate_pack("07W04")},
    {sqlcode::resume_closed_cursor, msg::sqlcode_resume_closed_cursor, sqlstate_pack("WW019")},
    {sqlcode::cursor_forward_only, msg::sqlcode_cursor_forward_only, sqlstate_pack("HY000")},
    {sqlcode::invalid_descriptor, msg::sqlcode_invalid_descriptor, sqlstate_pack("33000")},
    {sqlcode::descriptor_assignment, msg::sqlcode_descriptor_assignment, sqlstate_pack("22005")},
    {sqlcode::invalid_descriptor_index, msg::sqlcode_invalid_descriptor_index, sqlstate_pack("07009")},
    {sqlcode::unterminated_string, msg::sqlcode_unterminated_string, sqlstate_pack("22024")},
    {sqlcode::untyped_value, msg::sqlcode_untyped_value, sqlstate_pack("WW009")},
    {sqlcode::connection_lost, msg::sqlcode_connection_lost, sqlstate_pack("40W07")},
    {sqlcode::server_error_306, msg::sqlcode_server_error_306, sqlstate_pack("HY000")},
    {sqlcode::runtime_failure, msg::sqlcode_runtime_failure, sqlstate_pack("40000")},
    {sqlcode::cancelled, msg::sqlcode_cancelled, sqlstate_pack("57014")},
    {sqlcode::sqlca_busy, msg::sqlcode_sqlca_busy, sqlstate_pack("42W22")},
    {sqlcode::integrated_login_failed, msg::sqlcode_integrated_login_failed, sqlstate_pack("28000")},
    {sqlcode::no_user_or_password, msg::sqlcode_no_user_or_password, sqlstate_pack("28000")},
    {sqlcode::invalid_option, msg::sqlcode_invalid_option, sqlstate_pack("42W16")},
    {sqlcode::row_unavailable, msg::sqlcode_row_unavailable, sqlstate_pack("24503")},
    {sqlcode::not_enough_variables, msg::sqlcode_not_enough_variables, sqlstate_pack("07001")},
    {sqlcode::sqlda_too_small, msg::sqlcode_sqlda_too_small, sqlstate_pack("07002")},
    {sqlcode::no_indicator, msg::sqlcode_no_indicator, sqlstate_pack("22002")},
    {sqlcode::cursor_not_open, msg::sqlcode_cursor_not_open, sqlstate_pack("24501")},
    {sqlcode::cursor_already_open, msg::sqlcode_cursor_already_open, sqlstate_pack("24502")},
    {sqlcode::cursor_not_declared, msg::sqlcode_cursor_not_declared, sqlstate_pack("24W01")},
    {sqlcode::invalid_column_number, msg::sqlcode_invalid_column_number, sqlstate_pack("HY000")},
    {sqlcode::conversion_failed, msg::sqlcode_conversion_failed, sqlstate_pack("53018")},
    {sqlcode::invalid_sqlda, msg::sqlcode_invalid_sqlda, sqlstate_pack("42W07")},
    {sqlcode::no_user_id, msg::sqlcode_no_user_id, sqlstate_pack("28000")},
    {sqlcode::invalid_statement_text, msg::sqlcode_invalid_statement_text, sqlstate_pack("26501")},
    {sqlcode::syntax_error, msg::sqlcode_syntax_error, sqlstate_pack("42W04")},
    {sqlcode::unknown_statement, msg::sqlcode_unknown_statement, sqlstate_pack("07W02")},
    {sqlcode::unknown_connection, msg::sqlcode_unknown_connection, sqlstate_pack("08W02")},
    {sqlcode::login_failed, msg::sqlcode_login_failed, sqlstate_pack("28000")},
    {sqlcode::not_connected, msg::sqlcode_not_connected, sqlstate_pack("08003")},
    {sqlcode::server_not_found, msg::sqlcode_server_not_found, sqlstate_pack("08001")},
    {sqlcode::server_already_running, msg::sqlcode_server_already_running, sqlstate_pack("08001")},
    {sqlcode::connection_string_error, msg::sqlcode_connection_string_error, sqlstate_pack("08W49")},
    {sqlcode::missing_identifier, msg::sqlcode_missing_identifier, sqlstate_pack("WP000")},
    {sqlcode::protocol_mismatch, msg::sqlcode_protocol_mismatch, sqlstate_pack("08001")},
    {sqlcode::database_name_needed, msg::sqlcode_database_name_needed, sqlstate_pack("08001")},
    {sqlcode::server_start_code_4, msg::sqlcode_server_start_code_4, sqlstate_pack("08001")},
    {sqlcode::communication_error, msg::sqlcode_communication_error, sqlstate_pack("08W12")},
    {sqlcode::invalid_database, msg::sqlcode_invalid_database, sqlstate_pack("08001")},
    {sqlcode::database_not_found, msg::sqlcode_database_not_found, sqlstate_pack("08W10")},
    {sqlcode::database_start_failed, msg::sqlcode_database_start_failed, sqlstate_pack("08001")},
    {sqlcode::server_start_code_255, msg::sqlcode_server_start_code_255, sqlstate_pack("08001")},
    {sqlcode::server_start_failed, msg::sqlcode_server_start_failed, sqlstate_pack("08001")},
    {sqlcode::server_start_refused, msg::sqlcode_server_start_refused, sqlstate_pack("08001")},
    {sqlcode::database_already_running, msg::sqlcode_database_already_running, sqlstate_pack("08001")},
    {sqlcode::database_not_running, msg::sqlcode_database_not_running, sqlstate_pack("08001")},
    {sqlcode::nothing_to_start, msg::sqlcode_nothing_to_start, sqlstate_pack("08001")},
    {sqlcode::not_found, msg::sqlcode_not_found, sqlstate_pack("02000")},
    {sqlcode::truncated, msg::sqlcode_truncated, sqlstate_pack("01004")},
    {sqlcode::no_value, msg::sqlcode_no_value, sqlstate_pack("01W03")},
    {sqlcode::row_warning, msg::sqlcode_row_warning, sqlstate_pack("01000")},
    {sqlcode::cursor_not_opened, msg::sqlcode_cursor_not_opened, sqlstate_pack("01W05")},
    {sqlcode::not_executed, msg::sqlcode_not_executed, sqlstate_pack("01W08")},
    {sqlcode::charset_differs, msg::sqlcode_charset_differs, sqlstate_pack("01000")},
    {sqlcode::charset_unsupported, msg::sqlcode_charset_unsupported, sqlstate_pack("01000")},
    {sqlcode::language_unsupported, msg::sqlcode_language_unsupported, sqlstate_pack("01000")},
    {sqlcode::locale_unsupported, msg::sqlcode_locale_unsupported, sqlstate_pack("01000")},
    {sqlcode::needs_quotes, msg::sqlcode_needs_quotes, sqlstate_pack("01000")},
    {sqlcode::highest_server_warning, msg::sqlcode_highest_server_warning, sqlstate_pack("01000")},
};

// The search below relies on this order: in an unsorted table it could miss a row that is there,
// and only for some codes. Here a misplaced row stops the build instead. Equal neighbours count as
// sorted, so a code entered twice would still build; the search would then find the first of the
// two rows and never the second.
static_assert(std::ranges::is_sorted(error_table, {}, &a_error_table_row::code));

}  // namespace

// The row returned lies in the static table. It stays good for the whole run of the program, and
// the caller has nothing to free.
const a_error_table_row* find_error_entry(sqlcode code) {
    // Gives the first row whose code is not less than the one sought, which is the right row only
    // if the code has one. Otherwise it is the row of the next greater code, or the end of the
    // table.
    const auto* row = std::ranges::lower_bound(error_table, code, {}, &a_error_table_row::code);
    // The test for the end must come first, because a code greater than the last one leaves no row
    // to look at. The comparison then turns down a neighbour: code 0 has no row, so the search
    // stops at the next greater code, and without this test success would be given that row's
    // message.
    return row != std::end(error_table) && row->code == code ? row : nullptr;
}

// Success and an unknown code both come out as 00000, so the state alone does not show that a code
// is known. A caller that must tell them apart asks find_error_entry and looks for null.
a_sqlstate sqlstate_of(sqlcode code) {
    const a_error_table_row* row = find_error_entry(code);
    // For sqlcode::cancelled the row holds 57014 in packed form, and unpacking makes it a state of
    // text again. The null test has to stay, since codes without a row are an ordinary case here.
    return row != nullptr ? sqlstate_unpack(row->state) : sqlstate_ok;
}

}  // namespace qv

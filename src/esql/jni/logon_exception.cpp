/*
 * Turns a request's failure into a pending Java exception. The SQL code picks the exception class,
 * while the error table's row and the status's arguments give the message, built in a fixed buffer
 * on the stack. Then throw_new converts the message through JavaStrings, which must have passed
 * its bool test, and raises the exception.
 */
#include "esql/jni/logon_exception.h"

#include <array>

#include "request/client_state.h"
#include "request/error_table.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

constexpr size_t exception_message_size = 301;
constexpr size_t max_argument_bytes = 200;

// Null for the outcomes that do not stop a logon, which the dialog knows as CharLangWarning.
const char* exception_class_for(sqlcode code) {
    switch (code) {
        case sqlcode::ok:
        case sqlcode::charset_differs:
        case sqlcode::charset_unsupported:
        case sqlcode::language_unsupported:
        case sqlcode::locale_unsupported: return nullptr;

        case sqlcode::server_not_found:
        case sqlcode::server_already_running:
        case sqlcode::database_name_needed:
        case sqlcode::server_start_code_4:
        case sqlcode::invalid_database:
        case sqlcode::server_start_failed:
        case sqlcode::server_start_refused:
        case sqlcode::nothing_to_start:
        case sqlcode::client_out_of_memory: return "com/brakken/twl/logon/EngineStartException";

        case sqlcode::protocol_mismatch:
        case sqlcode::communication_error:
        case sqlcode::charset_refused:
        case sqlcode::connection_failed: return "com/brakken/twl/logon/CommException";

        case sqlcode::connection_string_error: return "com/brakken/twl/logon/ParseException";
        case sqlcode::no_user_or_password: return "com/brakken/twl/logon/NoUserOrPWDException";
        // Whatever is not listed above stops the logon, so a new warning that should pass needs a
        // case beside the null ones.
        default: return "com/brakken/twl/logon/CmdSeqException";
    }
}

size_t write_message(const a_request_status& status, std::span<char> out) {
    const a_error_table_row* row = find_error_entry(status.code);
    // A code without a row gets a general text, with the number itself as the argument.
    if (row == nullptr) return msg_get(status.client->messages, msg::java_unknown_sqlcode, out, status.code);
    // Of a 250-byte argument block the first 200 bytes are used; a shorter one goes in whole.
    return msg_get_argv(*status.message_source(), row->message, out,
                        status.argument_block().substr(0, max_argument_bytes));
}

// Java takes the message in its own form of UTF-8, so the client's bytes go by way of a string.
void throw_new(JNIEnv& env, const JavaStrings& strings, const char* class_name, std::string_view message) {
    const JavaClass exception{env, class_name};
    const LocalRef<jstring> string = exception.get() != nullptr ? strings.from_text(message) : nullptr;
    const char* characters = string ? env.GetStringUTFChars(string.get(), nullptr) : nullptr;
    // The class, the string or its characters could not be had, and the JNI call that failed may
    // have left its own exception pending.
    if (characters == nullptr) return;
    env.ThrowNew(exception.get(), characters);
    // The characters must last until ThrowNew has returned. Releasing them is allowed while an
    // exception is pending.
    env.ReleaseStringUTFChars(string.get(), characters);
}

}  // namespace

bool jni_throw_for_sqlcode(JNIEnv& env, const JavaStrings& strings, const a_request_status& status) {
    const char* class_name = exception_class_for(status.code);
    if (class_name == nullptr) return false;
    std::array<char, exception_message_size> message;
    throw_new(env, strings, class_name, {message.data(), write_message(status, message)});
    return true;
}

}  // namespace qv

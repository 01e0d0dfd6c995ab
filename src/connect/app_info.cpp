/*
 * Gathers facts about the client's machine, process and thread into one text of key and value
 * pairs. The helpers return an empty text for what they can't tell, and the `add` lambda then
 * leaves out the key as well.
 */
#include "connect/app_info.h"

#include "parameters/keyword_list.h"
#include "request/client_state.h"
#include "streams/app_connect.h"
#include "streams/transport/net/interfaces.h"
#include "utils/number_text.h"
#include "utils/os/clock.h"
#include "utils/os/process.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

constexpr size_t max_program_path = 255;

// The first interface in list order that is not loopback decides; with none, the IP pair is
// missing from the result.
std::string outside_address() {
    for (const c_net_iface& network : net_list_interfaces()) {
        if (!network.is_loopback()) return network.address_text();
    }
    return {};
}

std::string hexadecimal(uint32_t number) {
    return std::string{"0x"} + uint32_to_text(number, hexadecimal_radix).c_str();
}

// A name set by the client wins over its kind. The view may point into `client`, so use it while
// that name still exists.
std::string_view api_name(const a_client_state& client) {
    if (const char* const name = client.client_type_name) return name;
    switch (client.kind) {
        case api_kind::embedded_sql: return "QVLIB";
        case api_kind::odbc: return "ODBC";
        case api_kind::oledb: return "OLEDB";
        case api_kind::ado_net: return "ADO.NET";
        default: return {};
    }
}

}  // namespace

std::string build_app_info(const a_client_state& client, std::string_view app_info) {
    std::string text;
    const auto add = [&text](std::string_view key, std::string_view value) {
        if (!value.empty()) conn_string_append_pair(text, key, value);
    };
    add("IP", outside_address());
    add("HOST", os_computer_name());
    add("OS", os_name_text().text);
    add("PID", hexadecimal(os_process_id()));
    add("THREAD", hexadecimal(os_thread_id()));
    // Of a path of 300 characters, the first 255 are sent.
    add("EXE", module_path_exe().substr(0, max_program_path));
    add("VERSION", client_version_text);
    add("API", api_name(client));
    add("TIMEZONEADJUSTMENT", int32_to_text(tz_bias_minutes()).view());
    add("APPINFO", app_info);
    return text;
}

}  // namespace qv

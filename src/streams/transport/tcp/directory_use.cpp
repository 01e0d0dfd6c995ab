#include "streams/transport/tcp/directory_use.h"

#include <string>

#include "streams/transport/ldap/directory.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

using enum directory_result;

void log_failed_call(const PortLog& log, const c_ldap_directory& directory) {
    if (const std::optional<std::string> reason = directory.server_error_text()) {
        log.write(msg::directory_call_failed_with_reason, directory.error_text(), directory.failed_call(), *reason);
    } else {
        log.write(msg::directory_call_failed, directory.error_text(), directory.failed_call());
    }
}

void tcp_log_ldap_error(const PortLog& log, directory_result result, c_ldap_directory& directory) {
    const std::string& file = directory.settings_file();
    switch (result) {
        case no_entry: return log.write(msg::directory_entry_missing);
        case several_entries: return log.write(msg::directory_entry_ambiguous);
        case not_registered: return log.write(msg::directory_not_registered);
        case stale: return log.write(msg::directory_entry_stale);
        case library_unavailable: return log.write(msg::directory_library_unavailable);
        case no_container: return log.write(msg::directory_container_missing, directory.container_dn());
        case settings_not_found: return log.write(msg::directory_settings_missing, file);
        case settings_unreadable: return log.write(msg::directory_settings_unreadable, file);
        case settings_without_section: return log.write(msg::directory_settings_without_section, file);
        default: return log_failed_call(log, directory);
    }
}

void report(const PortLog& log, directory_result result, c_ldap_directory& directory) {
    if (result != ok && result != settings_not_found) tcp_log_ldap_error(log, result, directory);
}

}  // namespace

std::optional<std::vector<c_net_addr>> tcp_directory_addresses(const TcpOperation& operation,
                                                               std::string_view server_name) {
    const TcpOptions& options = operation.options;
    const PortLog& log = operation.log;
    if (options.local_only || !options.use_directory) return std::nullopt;
    if (options.broadcasts == broadcast_mode::none && !options.hosts.empty()) {
        log.write(msg::directory_skipped);
        return std::nullopt;
    }

    c_ldap_directory directory{options.directory_settings_file};
    bool has_timestamps = false;
    if (const directory_result result = directory.check(has_timestamps); result != ok) {
        report(log, result, directory);
        return std::nullopt;
    }
    log.write(msg::directory_in_use);
    if (!has_timestamps) log.write(msg::directory_without_timestamps);

    std::vector<c_net_addr> addresses;
    report(log, directory.lookup_server(server_name, addresses), directory);
    return addresses;
}

void tcp_list_directory(const TcpOperation& operation, c_srv_list& servers) {
    if (!operation.options.use_directory) return;
    c_ldap_directory directory{operation.options.directory_settings_file};
    bool has_timestamps = false;
    const directory_result checked = directory.check(has_timestamps);
    if (checked == library_unavailable) return;
    if (checked == ok && !has_timestamps) operation.log.write(msg::directory_without_timestamps);
    report(operation.log, directory.list_servers(servers), directory);
}

}  // namespace qv

#include "esql/server_search.h"

#include "esql/api_call.h"
#include "streams/streams.h"

namespace qv {
namespace {

static_assert(QV_LOCATE_NUMERIC_ADDRESSES == to_underlying(find_servers_flag::numeric_addresses) &&
              QV_LOCATE_DATABASE_NAMES == to_underlying(find_servers_flag::database_names) &&
              QV_LOCATE_ADDRESSES_WITH_PORT == to_underlying(find_servers_flag::addresses_with_port));

void report_servers(SQLCA* sqlca, const c_srv_list& servers, a_locate_callback callback, void* user_data) {
    for (const c_srv_entry& server : servers.entries()) {
        a_located_server located = describe_server(server);
        if (server.databases.empty() && callback(sqlca, &located, user_data) == 0) return;
        for (const std::string& database : server.databases) {
            located.database = database.c_str();
            if (callback(sqlca, &located, user_data) == 0) return;
        }
    }
}

bool locate_servers(SQLCA* sqlca, a_locate_callback callback, void* user_data, uint32_t options) {
    if (callback == nullptr) return false;
    const api_call call{sqlca, needs_no_connection};
    if (!call) return false;
    request_status_reset(call.context().status);

    c_srv_list servers;
    const worker_result result = search_servers(*call.context().client, servers, options);
    report_servers(sqlca, servers, callback, user_data);
    sqlca_from_status(call.context(), result, ran_on::other_connection);
    return result == worker_result::ok;
}

}  // namespace

worker_result search_servers(a_client_state& client, c_srv_list& servers, uint32_t options) {
    if (!client_create_transport(client)) return worker_result::runtime_failure;
    const Ref log = debug_log_client_new();
    if (!log) return worker_result::out_of_memory;
    if (!StrmStartLinks(strm_protocol_name(link_protocol::tcpip), client.transport(), log.get()).ok) {
        return worker_result::runtime_failure;
    }
    StrmFindServers(client.transport(), servers, log.get(), options);
    return worker_result::ok;
}

a_located_server describe_server(const c_srv_entry& server) {
    return {
        .protocol = to_underlying(server.protocol),
        .port = server.port,
        .name = server.name ? server.name->c_str() : "",
        .address = server.address_text ? server.address_text->c_str() : "",
        .database = nullptr,
    };
}

}  // namespace qv

int db_locate_servers(SQLCA* sqlca, a_locate_callback callback, void* user_data) {
    return qv::locate_servers(sqlca, callback, user_data, 0);
}

int db_locate_servers_ex(SQLCA* sqlca, a_locate_callback callback, void* user_data, uint32_t options) {
    return qv::locate_servers(sqlca, callback, user_data, options);
}

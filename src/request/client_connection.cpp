/*
 * Creates a connection object around an open stream and takes it down again, by an explicit close
 * or by the destructor. Both ways pass through `disconnect_stream`, which acts just once because
 * freeing the resources marks the connection closed.
 */
#include "request/client_connection.h"

#include "request/cancel.h"
#include "request/client_state.h"
#include "request/cursor/cursor_state.h"
#include "streams/streams.h"
#include "utils/memory.h"

namespace qv {
namespace {

// The same texts as the global client's, until the connect step gives it the server's charset.
std::shared_ptr<MessageSource> copy_message_source(const MessageSource& global) {
    std::unique_ptr<MessageSource> own = try_new<MessageSource>(global.locale());
    if (own != nullptr) own->set_providers(global.providers());
    return own;
}

void disconnect_stream(c_client_connection& connection) {
    if (!connection.connected()) return;
    // The canceller uses the stream from another thread, so it must be shut out before the stream
    // goes. The resources are freed last, since that clears the `connected` state tested above.
    i_cs_ShutOutCancel(connection);
    StrmDisconnect(connection.stream());
    i_cs_FreeConnectionResources(connection);
}

}  // namespace

c_client_connection::c_client_connection(a_client_state& owner, c_strm_sconn& stream)
    : client{owner}, own_messages{copy_message_source(owner.messages)}, stream_{stream} {}

c_client_connection::~c_client_connection() {
    disconnect_stream(*this);
}

Ref<c_client_connection> i_cs_NewConnection(c_strm_sconn& stream, a_client_state& owner, void* message_context) {
    StrmSetMessageContext(stream, message_context);
    ++owner.connections_created;
    return make_ref<c_client_connection>(owner, stream);
}

void i_cs_CloseConnection(c_client_connection& connection, a_request_status& status) {
    request_status_clear_message_table(status);
    disconnect_stream(connection);
}

void i_cs_FreeConnectionResources(c_client_connection& connection) {
    connection.connected_ = false;
    // Cleared before the cursors are released, so that it cannot point to one that has given up
    // its resources.
    connection.prefetch_owner = nullptr;
    for (a_cursor_state* cursor : connection.cursors) i_cs_ReleaseCursorResources(connection, *cursor);
    connection.cursors.clear();
    connection.cursor_ids.clear();
    connection.describe_cache.reset();
}

a_bind_list* i_cs_ResetDescribeCache(c_client_connection& connection) {
    // The flag must fall with the contents, or an emptied cache would pass for a complete
    // description, also when the allocation below fails.
    connection.flags.clear(connection_flag::description_cached);
    if (connection.describe_cache != nullptr) {
        bind_list_init(*connection.describe_cache);
    } else {
        connection.describe_cache = try_new<a_bind_list>();
    }
    return connection.describe_cache.get();
}

}  // namespace qv

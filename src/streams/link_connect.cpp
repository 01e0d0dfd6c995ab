// Finding a server: which links are tried in which order, and what the server-address cache learns from it.
#include <algorithm>
#include <optional>
#include <utility>

#include "parameters/encryption_spec.h"
#include "streams/comm_links.h"
#include "streams/link_manager.h"
#include "streams/link_start.h"
#include "utils/message_ids.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

// Shared memory is tried before the network, so "ALL" comes up twice: first as shared memory, then as the rest.
bool includes_shared_memory(const CommLink& link) {
    return link.protocol == link_protocol::shared_memory || link.protocol == link_protocol::all;
}

bool is_wanted(link_protocol port, link_protocol wanted) {
    return wanted == link_protocol::all ? port != link_protocol::shared_memory : port == wanted;
}

// The state of a single connect call. Each link goes through start_and_try, try_links and
// try_port, which leave their outcome in `attempt_` and `error_`. The object keeps references to
// the caller's parameters and error text, so it must not outlive the call.
class ServerSearch {
public:
    ServerSearch(c_strm_link_mgr& manager, const a_conn_parm_set& parms, std::string& error, DebugLogClient* log);

    [[nodiscard]] link_connect_result run(c_strm_sconn*& connection);

private:
    [[nodiscard]] bool take_server_name();
    void try_comm_links(std::span<const CommLink> links);
    void start_and_try(link_protocol protocol, std::string_view link_params);
    void try_links(link_protocol wanted, std::string_view link_params);
    [[nodiscard]] bool check_port(const c_strm_pconn& port);
    void try_port(c_strm_pconn& port, std::string_view link_params, const std::string& first_guess);
    void log_attempt(std::string_view protocol_name) const;
    void update_cache(link_protocol last_tried, const std::string& first_guess);

    // A connection ends the search, and so does an error. A server that was merely not found
    // leaves both empty, and the next port or link gets its turn.
    [[nodiscard]] bool settled() const { return attempt_.connection || !error_.empty(); }
    void fail(std::string text);

    c_strm_link_mgr& manager_;
    ServerCache& cache_;
    const a_conn_parm_set& parms_;
    std::string& error_;
    DebugLogClient* log_;
    MemPtr<char[]> name_copy_;
    // Refers to the characters in `name_copy_`, which must stay in place as long as this is used.
    std::optional<std::string_view> server_name_;  // in lower case
    c_encryption_spec encryption_;
    bool use_cache_;
    CachedServer cached_;

    // The latest attempt, and the port that made it.
    ConnectAttempt attempt_;
    // Not owned. It is set before each connect, so it is valid whenever `attempt_` holds a
    // connection.
    c_strm_pconn* port_ = nullptr;
};

ServerSearch::ServerSearch(c_strm_link_mgr& manager, const a_conn_parm_set& parms, std::string& error,
                           DebugLogClient* log)
    : manager_{manager},
      cache_{manager.server_cache()},
      parms_{parms},
      error_{error},
      log_{log},
      use_cache_{!conn_parm_get_bool(parms, conn_keyword::IgnoreCache)} {
    // A refused value is the connect sequence's to report.
    static_cast<void>(conn_parms_get_encryption(parms, encryption_));
}

link_connect_result ServerSearch::run(c_strm_sconn*& connection) {
    if (!take_server_name()) {
        fail(strm_msg_text(msg::no_memory_for_server_name));
        return link_connect_result::out_of_memory;
    }
    // Without the parameter only shared memory is tried, and the cache is not consulted for an
    // address.
    if (const auto comm_links = conn_parm_get(parms_, conn_keyword::CommLinks)) {
        TryVector<CommLink> links;
        if (std::string reason; !strm_parse_comm_links(*comm_links, links, reason)) {
            fail(std::move(reason));
            return link_connect_result::bad_comm_links;
        }
        if (use_cache_ && server_name_) cached_ = cache_.lookup_server_cache(*server_name_);
        try_comm_links(links);
    } else {
        start_and_try(link_protocol::shared_memory, {});
    }
    // An empty error means that the links tried had nothing to report except that no server was
    // found.
    if (!attempt_.connection) return error_.empty() ? link_connect_result::no_server : link_connect_result::failed;

    // An error can remain beside a connection, for example when some default link did not start
    // but another one reached the server.
    error_.clear();
    // The result is null when memory is exhausted or the attach hook refuses the connection.
    connection = manager_.new_sconn(*port_, std::move(attempt_));
    return connection != nullptr ? link_connect_result::connected : link_connect_result::failed;
}

// False when memory is exhausted.
bool ServerSearch::take_server_name() {
    const std::optional<std::string_view> name = conn_parm_get(parms_, conn_keyword::ServerName);
    // A missing name is no failure here; check_port later restricts such a search to local ports.
    if (!name) return true;
    name_copy_ = strm_strdup(*name);
    if (!name_copy_) return false;
    // The lower-case copy serves as the cache key as well as the name to connect to, so "DB1" and
    // "db1" share one cache entry.
    ansi_make_lower({name_copy_.get(), name->size()});
    server_name_.emplace(name_copy_.get(), name->size());
    return true;
}

void ServerSearch::try_comm_links(std::span<const CommLink> links) {
    // Only the first entry that includes shared memory counts, wherever it stands. If the list is
    // a network link followed by "ALL", shared memory is tried first with the parameters of "ALL",
    // then the network link, then the rest of "ALL".
    if (const auto local = std::ranges::find_if(links, includes_shared_memory); local != links.end()) {
        start_and_try(link_protocol::shared_memory, local->params);
    }
    for (const auto& [protocol, params] : links) {
        // Tested before each entry, so that it also covers the shared memory attempt above: a
        // connection or an error there keeps the listed links from being tried.
        if (settled()) return;
        if (protocol != link_protocol::shared_memory) start_and_try(protocol, params);
    }
}

void ServerSearch::start_and_try(link_protocol protocol, std::string_view link_params) {
    if (protocol == link_protocol::all) {
        // A port that did start may still reach the server.
        StartedLinks started = StrmStartDefaultLinks(manager_.client(), {}, log_);
        if (!started.ok) fail(std::move(started.error));
    } else if (protocol != link_protocol::none) {
        StartedLinks started = strm_ensure_link(manager_.client(), protocol, link_params, log_);
        // Unlike with "ALL", no other link could stand in for the one that did not start, so its
        // ports are not tried.
        if (!started.ok) return fail(std::move(started.error));
    }
    try_links(protocol, link_params);
}

void ServerSearch::try_links(link_protocol wanted, std::string_view link_params) {
    // The cached address is offered only once.
    const bool offer_cached = wanted == cached_.protocol && wanted != link_protocol::all;
    // The exchange empties the cached address but leaves the cached protocol, which update_cache
    // still needs. The local copy stays for the comparison with the address that is found.
    const std::string first_guess = offer_cached ? std::exchange(cached_.address, {}) : std::string{};

    link_protocol last_tried = link_protocol::unknown;
    for (const auto& port : manager_.ports()) {
        if (!is_wanted(port->protocol_id(), wanted)) continue;
        // Leaves without update_cache, so a port that is refused before its attempt does not alter
        // the cache entry.
        if (!check_port(*port)) return;
        last_tried = port->protocol_id();
        try_port(*port, link_params, first_guess);
        if (settled()) break;
    }
    // Reached without a connection too, since that is how an address that no longer works gets out
    // of the cache.
    update_cache(last_tried, first_guess);
}

bool ServerSearch::check_port(const c_strm_pconn& port) {
    const std::string_view protocol_name = strm_protocol_name(port.protocol_id());
    // A local port can do without a server name; the others need one to know where to connect.
    if (!server_name_ && !port.is_local()) {
        fail(strm_msg_text(msg::link_needs_server_name, protocol_name));
        return false;
    }
    if (uses_tls(encryption_.type) && !port.supports_tls()) {
        const bool ecc = encryption_.type == encryption_type::ecc_tls;
        fail(strm_msg_text(ecc ? msg::link_without_ecc_tls : msg::link_without_rsa_tls, protocol_name));
        return false;
    }
    return true;
}

void ServerSearch::try_port(c_strm_pconn& port, std::string_view link_params, const std::string& first_guess) {
    const std::string_view protocol_name = strm_protocol_name(port.protocol_id());
    if (first_guess.empty()) {
        strm_log_msg_if_enabled(log_, msg::trying_link, protocol_name, cache_.file_name());
    } else {
        strm_log_msg_if_enabled(log_, msg::trying_link_at_address, protocol_name, first_guess, cache_.file_name());
    }

    port_ = &port;
    // A fresh attempt, so that no error or address of the previous port carries over. `address`
    // goes in as the guess and comes back as the address that was reached.
    attempt_ = {.server_name = server_name_, .link_params = link_params, .log = log_, .address = first_guess};
    const transport_result result = port.connect(attempt_);
    if (!attempt_.error.empty()) error_ = attempt_.error;
    // Without a connection the guess must not survive, or update_cache would take it for an
    // address that worked.
    if (!attempt_.connection) attempt_.address.clear();
    // For a failure that came without a text. Filling in the error makes settled() true and so
    // ends the search, whereas `not_found` lets it go on.
    if (!settled() && result != transport_result::ok && result != transport_result::not_found) {
        error_ = strm_msg_text(msg::link_attempt_failed, protocol_name);
    }
    if (strm_log_enabled(log_)) log_attempt(protocol_name);
}

void ServerSearch::log_attempt(std::string_view protocol_name) const {
    if (!settled()) {
        // The order of the tests matters: once settled() holds, the connection decides, so an
        // attempt that has both a connection and an error text is logged as connected.
        strm_log_msg(log_, msg::not_connected_through_link, protocol_name);
    } else if (!attempt_.connection) {
        strm_host_log_text(log_, error_);
    } else if (attempt_.address.empty()) {
        strm_log_msg(log_, msg::connected_through_link, protocol_name);
    } else {
        strm_log_msg(log_, msg::connected_at_address, protocol_name, attempt_.address);
    }
}

void ServerSearch::update_cache(link_protocol last_tried, const std::string& first_guess) {
    // Cut before the comparison, so that an overlong address is compared in the same form in which
    // it is stored.
    const CachedServer found{last_tried, attempt_.address.substr(0, ConnectAttempt::max_address_length)};
    // Suppose "a" was cached for this protocol and offered. If "a" is reached again, nothing is
    // written; if "b" is reached, it replaces "a"; if nothing is reached, the empty address
    // differs from "a" and the entry loses its address. With nothing cached and nothing found,
    // both are empty and the cache is left alone.
    const bool address_changed = last_tried != link_protocol::unknown && found.address != first_guess;
    const bool protocol_changed = cached_.protocol != link_protocol::unknown && last_tried != cached_.protocol;
    if (!use_cache_ || !server_name_ || !(address_changed || protocol_changed)) return;

    if (found.address.empty()) {
        strm_log_msg_if_enabled(log_, msg::cached_address_removed, cache_.file_name());
    } else {
        strm_log_msg_if_enabled(log_, msg::cached_address_stored, found.address, cache_.file_name());
    }
    cache_.update_server_cache(*server_name_, found);
}

void ServerSearch::fail(std::string text) {
    // A non-empty text makes settled() true, which keeps the links further down the list from
    // being tried.
    error_ = std::move(text);
    if (strm_log_enabled(log_)) strm_host_log_text(log_, error_);
}

}  // namespace

link_connect_result c_strm_link_mgr::connect(const a_conn_parm_set& parms, std::string& error, DebugLogClient* log,
                                             c_strm_sconn*& connection) {
    connection = nullptr;
    // Needed before the search starts: settled() takes any text left in `error` for a failure, and
    // no listed link would be tried.
    error.clear();
    return ServerSearch{*this, parms, error, log}.run(connection);
}

}  // namespace qv

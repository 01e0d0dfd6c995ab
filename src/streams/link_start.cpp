#include "streams/link_start.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "streams/client.h"
#include "streams/comm_links.h"
#include "utils/message_ids.h"

namespace qv {

CriticalSection link_start_lock;

namespace {

link_start_result result_of(port_failure failure) {
    switch (failure) {
        case port_failure::refused: return link_start_result::refused;
        case port_failure::bad_link_params: return link_start_result::bad_link_params;
        default: return link_start_result::failed;
    }
}

link_start_result create_and_start(c_strm_link_mgr& manager, const PortFactory& factory, std::string_view link_params,
                                   DebugLogClient* log) {
    NewPort made = factory.create(manager.port_context(), link_params, log);
    if (!made.port) return result_of(made.failure);

    const transport_result result = made.port->start(link_params, log);
    if (result != transport_result::ok) {
        made.port->stop();
        return result == transport_result::refused ? link_start_result::refused : link_start_result::failed;
    }
    manager.add_port(std::move(made.port));
    return link_start_result::running;
}

// Starts links one after the other, and words what went wrong.
class LinkStarter {
public:
    LinkStarter(c_strm_client& client, DebugLogClient* log) : client_{client}, log_{log} {}

    link_start_result start(link_protocol protocol, std::string_view link_params) {
        const bool was_running = StrmHasLink(client_, protocol);
        const link_start_result result = StrmStartLink(client_, protocol, link_params, log_);
        switch (result) {
            case link_start_result::running: count_ += was_running ? 0 : 1; break;
            case link_start_result::failed: failed_ = true; break;
            case link_start_result::unavailable: unavailable_ = true; break;
            case link_start_result::refused: refused_ = true; break;
            case link_start_result::bad_link_params: with_bad_params_ = protocol; break;
        }
        return result;
    }

    [[nodiscard]] bool any_refused() const { return refused_; }
    [[nodiscard]] StartedLinks outcome(bool ok) const {
        return {ok, count_, ok ? std::string{} : strm_report_link_error()};
    }

private:
    [[nodiscard]] std::string strm_report_link_error() const {
        if (unavailable_) return strm_msg_text(msg::link_unavailable);
        if (refused_) return strm_msg_text(msg::link_refused_to_start);
        if (with_bad_params_) return strm_msg_text(msg::link_params_invalid, strm_protocol_name(*with_bad_params_));
        return strm_msg_text(failed_ ? msg::link_start_failed : msg::no_link_started);
    }

    c_strm_client& client_;
    DebugLogClient* log_;
    uint32_t count_ = 0;
    bool failed_ = false;
    bool unavailable_ = false;
    bool refused_ = false;
    std::optional<link_protocol> with_bad_params_;
};

}  // namespace

link_start_result StrmStartLink(c_strm_client& client, link_protocol protocol, std::string_view link_params,
                                DebugLogClient* log) {
    c_strm_link_mgr& manager = client.link_manager();
    const std::string_view name = strm_protocol_name(protocol);
    const Locked guard{link_start_lock};
    if (manager.has_link(protocol)) {
        strm_log_msg_if_enabled(log, msg::link_already_started, name);
        return link_start_result::running;
    }
    strm_log_msg_if_enabled(log, msg::link_starting, name);

    const PortFactories factories = manager.port_factories();
    const auto factory = std::ranges::find(factories, protocol, &PortFactory::protocol);
    if (factory == factories.end()) {
        if (protocol == link_protocol::unknown) strm_log_msg_if_enabled(log, msg::link_name_unknown);
        return link_start_result::unavailable;
    }
    const link_start_result result = create_and_start(manager, *factory, link_params, log);
    strm_log_msg_if_enabled(log, result == link_start_result::running ? msg::link_started : msg::link_not_started,
                            name);
    return result;
}

StartedLinks strm_ensure_link(c_strm_client& client, link_protocol protocol, std::string_view link_params,
                              DebugLogClient* log) {
    // Looked at before the lock too, so that a link that is slow to start holds up no connect on another link.
    if (StrmHasLink(client, protocol)) return {};
    const Locked guard{link_start_lock};
    if (StrmHasLink(client, protocol)) return {};
    LinkStarter starter{client, log};
    return starter.outcome(starter.start(protocol, link_params) == link_start_result::running);
}

StartedLinks StrmStartDefaultLinks(c_strm_client& client, std::string_view link_params, DebugLogClient* log) {
    const bool with_spx = !client.link_manager().link_options().tds_mode;
    const Locked guard{link_start_lock};
    LinkStarter starter{client, log};
    starter.start(link_protocol::tcpip, link_params);
    if (with_spx) starter.start(link_protocol::spx, link_params);
    const bool any_runs = StrmHasLink(client, link_protocol::tcpip) || StrmHasLink(client, link_protocol::spx);
    return starter.outcome(any_runs && !starter.any_refused());
}

StartedLinks StrmStartLinks(std::string_view comm_links, c_strm_client& client, DebugLogClient* log) {
    TryVector<CommLink> links;
    if (std::string reason; !strm_parse_comm_links(comm_links, links, reason)) {
        return {.ok = false, .error = strm_msg_text(msg::link_start_failed)};
    }

    uint32_t count = 0;
    for (const auto& [protocol, params] : links) {
        if (protocol == link_protocol::none) break;
        const bool all = protocol == link_protocol::all;
        StartedLinks started =
            all ? StrmStartDefaultLinks(client, {}, log) : strm_ensure_link(client, protocol, params, log);
        count += started.count;
        if (all || !started.ok) return {started.ok, count, std::move(started.error)};
    }
    return {.count = count};
}

}  // namespace qv

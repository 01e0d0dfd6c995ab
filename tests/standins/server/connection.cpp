#include "connection.h"

#include <cstdlib>
#include <thread>

#include "control.h"
#include "kerberos.h"
#include "link_end.h"
#include "tls_link.h"

namespace qv::test {
namespace {

const Status no_such_database{-83, "08W10", "The database is not running"};
const Status wrong_password{-140, "28000", "The password is wrong"};
const Status not_logged_in{-101, "08003", "The client has not logged in"};
const Status ticket_refused{-1069, "28000", "The Kerberos ticket is refused"};

}  // namespace

void Connection::serve() {
    if (!agree_on_terms()) return;
    const std::jthread worker{[this] { answer_requests(); }};
    const std::jthread ticker{[this] { keep_alive(); }};
    receive_requests();
}

bool Connection::agree_on_terms() {
    const Settings& settings = server_.settings;
    Incoming incoming = channel_.receive();
    for (; incoming.kind == Incoming::probe; incoming = channel_.receive()) {
        channel_.link().send(listing_reply({settings.name, settings.port.value_or(0)}));
    }
    if (incoming.kind != Incoming::app_connect) return false;

    Terms terms = Terms::decode(incoming.bytes).granted();
    terms.protocol_minor = settings.protocol_minor;
    terms.liveness_seconds = settings.liveness_seconds.value_or(terms.liveness_seconds);
    const bool tls = terms.encryption > Terms::simple && serves_tls(server_, terms.encryption);
    if (terms.encryption > Terms::simple && !tls) terms.encryption = Terms::no_encryption;
    channel_.agree(terms);
    return !tls || start_tls(server_, channel_.link(), terms.encryption);
}

void Connection::receive_requests() {
    for (bool more = true; more;) {
        Incoming incoming = channel_.receive();
        more = incoming.kind != Incoming::closed;
        const std::lock_guard guard{lock_};
        if (incoming.kind != Incoming::message && database_) database_->set_interrupted(true);
        ended_ = !more;
        work_.push_back(std::move(incoming));
        changed_.notify_all();
    }
}

Incoming Connection::next_work() {
    std::unique_lock guard{lock_};
    changed_.wait(guard, [&] { return !work_.empty(); });
    Incoming incoming = std::move(work_.front());
    work_.pop_front();
    if (incoming.kind == Incoming::cancel && database_) database_->set_interrupted(false);
    return incoming;
}

void Connection::answer_requests() {
    for (Incoming incoming = next_work(); incoming.kind != Incoming::closed; incoming = next_work()) {
        if (incoming.kind == Incoming::cancel) {
            channel_.acknowledge_cancel();
        } else if (const Items reply = answer(Request{incoming.items()}); !reply.bytes().empty()) {
            const bool last = ends_link_behind(server_.settings, reply);
            if (last) begin_last_reply(server_.settings, channel_.link());
            channel_.send(reply);
            if (last) end_link(server_.settings, channel_.link());
            if (session_) end_process_if_asked();
        }
    }
    server_.leave(channel_);
    end_process_if_asked();
}

void Connection::end_process_if_asked() const {
    if (server_.stopped_by() == &channel_) std::_Exit(EXIT_SUCCESS);
}

void Connection::keep_alive() {
    const int seconds = channel_.terms().liveness_seconds;
    if (seconds <= 0) return;
    const std::chrono::seconds interval{std::max(1, seconds / 3)};
    std::unique_lock guard{lock_};
    while (!changed_.wait_for(guard, interval, [&] { return ended_; })) {
        guard.unlock();
        channel_.send_liveness();
        guard.lock();
    }
}

Items Connection::answer(Request request) {
    if (Request control = request.split_off(is_control_request); !control.at_end()) {
        if (session_) session_->answer(std::move(request));
        return answer_control_request(server_, channel_, std::move(control));
    }
    if (session_) return answer_in_session(std::move(request));
    if (request.next_is(request::server_string)) return answer_server_string(server_, request);
    if (request.next_is(request::login)) return log_in(request);
    return request.next_is(request::disconnect) ? Items{}.success() : Items{}.status(not_logged_in);
}

// What stops with this client has stopped by the time that its disconnect is answered.
Items Connection::answer_in_session(Request request) {
    const bool disconnects = request.ends_with(request::disconnect);
    Items reply = session_->answer(std::move(request));
    if (disconnects) {
        session_.reset();
        server_.leave(channel_);
    }
    return reply;
}

Items Connection::log_in(Request& request) {
    std::map<std::string, std::string> login = parse_pairs(request.take().data);
    Items reply;
    const bool kerberos = lower_case(login["kerberos"]) == "yes";
    if (kerberos && !accept_kerberos_ticket(request, reply)) {
        return reply.number(tag::connection_number, ++server_.last_connection_number).status(ticket_refused);
    }
    reply.number(tag::connection_number, ++server_.last_connection_number);

    const std::optional<DatabaseFile> file =
        server_.find_database(login.contains("dbn") ? login["dbn"] : base_name(login["dbf"]));
    const std::shared_ptr<Database> database = file ? Database::open(file->path) : nullptr;
    if (!database) return reply.status(no_such_database);
    if (server_.settings.password && login["pwd"] != *server_.settings.password) return reply.status(wrong_password);
    if (login.contains("dbkey") && login["dbkey"] != file->key) return reply.status(wrong_password);
    if (!server_.join(file->name, channel_)) return reply.status(no_such_database);

    session_.emplace(database, channel_.terms());
    const std::lock_guard guard{lock_};
    database_ = database;
    return reply.success();
}

}  // namespace qv::test

/*
 * Plays the server's side of a link from scripts that a test supplies. One thread accepts clients
 * and pairs each with the script that has waited longest, which then runs on a thread of its own
 * with a Conversation. The script receives, checks and answers; afterwards the conversation serves
 * disconnects until the client closes the link. serve() must come before the client connects, and
 * finish() stops the accepting, waits for the scripts and joins the threads.
 */
#include "support/scripted_peer.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr std::chrono::seconds patience{60};

std::string describe(Incoming::kind_of kind) {
    // Indexed by the enumerator's value, so the names must keep the order of Incoming::kind_of.
    constexpr const char* names[] = {"the end of the link", "a request", "a cancel", "an AppConnect packet", "a probe"};
    return names[kind];
}

std::string shown(ByteString bytes) {
    constexpr size_t most_bytes = 400;
    const bool cut = bytes.size() > most_bytes;
    if (cut) bytes.resize(most_bytes);
    return to_hex(bytes) + (cut ? " ..." : "");
}

}  // namespace

void Conversation::fail(const std::string& what, Place place) {
    // Only the first failure is reported, at the script's own line. Later ones mostly follow from
    // the link being closed here.
    if (!failed_) ADD_FAILURE_AT(place.file_name(), static_cast<int>(place.line())) << "The peer expected " << what;
    failed_ = true;
    close();
}

Incoming Conversation::receive(Incoming::kind_of kind, Place place) {
    Incoming incoming = channel_.receive();
    if (incoming.kind != kind) {
        fail(describe(kind) + " and got " + describe(incoming.kind) + " " + shown(incoming.bytes), place);
    }
    return incoming;
}

Incoming Conversation::expect(const Items& items, Place place) {
    Incoming incoming = receive(Incoming::message, place);
    // If the kind was already wrong, receive() has reported it and this second failure adds
    // nothing.
    if (incoming.bytes != items.bytes())
        fail("\n  " + shown(items.bytes()) + "\nand got\n  " + shown(incoming.bytes), place);
    return incoming;
}

std::vector<Item> Conversation::expect_request(uint8_t first_tag, Place place) {
    const Incoming incoming = receive(Incoming::message, place);
    std::vector<Item> items = incoming.items();
    if (!items.empty() && items.front().tag == first_tag) return items;
    fail("request " + std::to_string(first_tag) + " and got " + shown(incoming.bytes), place);
    return {Item{first_tag}};
}

Incoming Conversation::accept_terms(const AdjustTerms& adjust, Place place) {
    Incoming proposal = receive(Incoming::app_connect, place);
    // After a failure the bytes need not be a proposal, so they are not decoded.
    if (failed_) return proposal;
    // The peer grants what the client proposed, and `adjust` may then change the terms before they
    // take effect on the channel.
    Terms terms = Terms::decode(proposal.bytes).granted();
    if (adjust) adjust(terms);
    channel_.agree(terms);
    return proposal;
}

std::string Conversation::accept_login(const AdjustTerms& adjust, Place place) {
    accept_terms(adjust, place);
    std::string login = expect_request(request::login, place).front().data;
    answer(Items{}.number(tag::connection_number, connection_number).success());
    return login;
}

void Conversation::acknowledge_cancel(Place place) {
    receive(Incoming::cancel, place);
    channel_.acknowledge_cancel();
}

void Conversation::wait_for_the_end() {
    for (Incoming incoming = channel_.receive(); incoming.kind != Incoming::closed; incoming = channel_.receive()) {
        const std::vector<Item> items = incoming.items();
        // A request counts as a disconnect by its last item, so other items may precede it. The
        // loop goes on after the answer, until the client closes.
        if (items.empty() || items.back().tag != request::disconnect) {
            return fail("no more and got " + describe(incoming.kind) + " " + shown(incoming.bytes), Place::current());
        }
        answer(Items{}.success());
    }
    close();
}

// The thread may use the listener, the lock and the queues at once, so those members must be
// constructed before acceptor_.
ScriptedPeer::ScriptedPeer() : acceptor_{[this] { accept_clients(); }} {
    EXPECT_NE(port(), 0);
}

void ScriptedPeer::serve(Script script) {
    const std::lock_guard guard{lock_};
    waiting_.push_back(std::move(script));
}

void ScriptedPeer::accept_clients() {
    while (const std::optional<socket_handle> socket = listener_.accept()) {
        auto link = std::make_unique<SocketLink>(*socket, static_cast<int>(patience.count()));
        const std::lock_guard guard{lock_};
        // A client for whom no script waits is dropped, and accepting goes on.
        if (waiting_.empty()) continue;
        // Held by pointer, so the address that the thread keeps stays good while conversations_
        // grows.
        Conversation* conversation = conversations_.emplace_back(new Conversation{std::move(link)}).get();
        // Counted here and not in the new thread, so that finish(), once it has joined the
        // acceptor, sees scripts that have yet to start.
        ++running_scripts_;
        threads_.emplace_back([this, conversation, script = std::move(waiting_.front())] {
            script(*conversation);
            {
                const std::lock_guard done{lock_};
                // Lowered before wait_for_the_end(), which lasts as long as the client stays:
                // finish() waits for scripts, not for clients to leave.
                --running_scripts_;
                changed_.notify_all();
            }
            conversation->wait_for_the_end();
        });
        waiting_.pop_front();
    }
}

void ScriptedPeer::finish() {
    // A second call does nothing, as the acceptor has been joined.
    if (!acceptor_.joinable()) return;
    listener_.close();
    // With the acceptor gone, nothing adds to conversations_ or threads_ while they are walked
    // below.
    acceptor_.join();
    if (!testing::Test::HasFailure()) {
        std::unique_lock guard{lock_};
        changed_.wait_for(guard, patience, [&] { return running_scripts_ == 0; });
    }
    // Closing comes before joining, since a thread may still be receiving from a client that stays
    // connected.
    for (const auto& conversation : conversations_) conversation->close();
    for (std::thread& thread : threads_) thread.join();
    EXPECT_EQ(waiting_.size(), 0U) << "scripts for which no client came";
}

std::string ScriptedPeer::links() const {
    return "LINKS=tcpip(Host=127.0.0.1;Port=" + std::to_string(port()) + ";DoBroadcast=NONE;Verify=NO)";
}

std::string ScriptedPeer::connection_string() const {
    return "UID=u;PWD=p;ENG=peer;IgnoreCache=YES;" + links();
}

}  // namespace qv::test

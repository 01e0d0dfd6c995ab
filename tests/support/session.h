// A logged-in client whose server is told, call by call, what to expect and what to answer:
//
//     Session session;
//     session.expect(hex("01 3A"), Items{}.success());
//     dbpp_commit(session, 0);
#pragma once

#include <deque>
#include <mutex>
#include <source_location>

#include "support/client.h"
#include "support/host_variables.h"
#include "support/scripted_peer.h"

namespace qv::test {

// A request for which no step is waiting fails the test, unless it is a disconnect; so does a step left over.
class SteppedPeer {
public:
    using Step = std::function<void(Conversation&, const Incoming&)>;
    using Place = std::source_location;

    explicit SteppedPeer(Conversation::AdjustTerms terms);
    ~SteppedPeer();

    // What to do with the next request, on the server's thread.
    void on_request(Step step);

    // The next request must be exactly this one.
    void expect(Items request, Items reply, Place place = Place::current());

    // Whatever the next request is.
    void answer(Items reply);

protected:
    [[nodiscard]] std::string connection_string() const { return peer_.connection_string(); }

private:
    Step next_step();
    void converse(Conversation& server);

    std::mutex lock_;
    std::deque<Step> steps_;
    ScriptedPeer peer_;
};

class Session : public SteppedPeer, public Client {
public:
    explicit Session(Conversation::AdjustTerms terms = {}, const std::string& more_parameters = "");

    // The statement gets this id on the server. Returns its number.
    uint16_t prepare(uint32_t id, uint16_t inputs = 0, uint32_t flags = 0);

    // Prepares statement `id` and opens a cursor of so many columns with the same id on it.
    void open(const char* name, uint32_t id, uint32_t granted_flags = 0, uint32_t columns = 1);

    // Fails the test unless the next request gets its own reply.
    void expect_in_step(Place place = Place::current());

    // Fails the test unless the connection is gone.
    void expect_disconnected(Place place = Place::current());
};

inline Conversation::AdjustTerms protocol_minor(uint16_t minor) {
    return [minor](Terms& terms) { terms.protocol_minor = minor; };
}

// What an execute reply without output values has before its tail.
inline Items executed(uint32_t touched_cursor = 0) {
    return Items{}.end().number(tag::cursor_id, touched_cursor);
}

inline Items prepared(uint32_t id, uint16_t inputs = 0) {
    return Items{}.number(tag::statement_details, inputs, uint16_t{0}).number(tag::statement_id, id);
}

inline Items immediate(std::string_view text) {
    return Items{}.item(request::execute_immediate, text).end().end();
}

// Letters in which a lost, doubled or misplaced piece shows.
std::string varied_text(size_t size);

}  // namespace qv::test

/*
 * Runs a scripted server and a client against each other: the test's thread queues steps, and the
 * server's thread takes one for each request it receives and lets it answer. The queue is shared
 * by both threads and guarded by lock_. A step must be queued before the call that sends its
 * request, so the helpers of Session queue the answer first and call the client after that.
 */
#include "support/session.h"

#include <random>

namespace qv::test {

SteppedPeer::SteppedPeer(Conversation::AdjustTerms terms) {
    peer_.serve([this, terms = std::move(terms)](Conversation& server) {
        server.accept_login(terms);
        converse(server);
    });
}

SteppedPeer::~SteppedPeer() {
    // finish() waits for the server's thread, so steps_ can then be read without the lock.
    peer_.finish();
    EXPECT_EQ(steps_.size(), 0U) << "requests that never came";
}

void SteppedPeer::on_request(Step step) {
    const std::lock_guard guard{lock_};
    steps_.push_back(std::move(step));
}

void SteppedPeer::expect(Items request, Items reply, Place place) {
    on_request(
        [request = std::move(request), reply = std::move(reply), place](Conversation& server, const Incoming& got) {
            // The step runs on the server's thread after expect() has returned, so the trace
            // carries the caller's place into a failure.
            const testing::ScopedTrace trace{place.file_name(), static_cast<int>(place.line()), "expected here"};
            EXPECT_EQ(to_hex(got.bytes), to_hex(request.bytes()));
            server.answer(reply);
        });
}

void SteppedPeer::answer(Items reply) {
    on_request([reply = std::move(reply)](Conversation& server, const Incoming&) { server.answer(reply); });
}

SteppedPeer::Step SteppedPeer::next_step() {
    const std::lock_guard guard{lock_};
    if (steps_.empty()) return {};
    // The step is moved out and runs after the lock is released, so it may itself call
    // on_request().
    Step step = std::move(steps_.front());
    steps_.pop_front();
    return step;
}

void SteppedPeer::converse(Conversation& server) {
    for (Incoming got = server.channel().receive(); got.kind != Incoming::closed; got = server.channel().receive()) {
        // A waiting step takes even a disconnect. Without one, a cancel arrives with no bytes and
        // hence no items, so emptiness is checked before back().
        if (const Step step = next_step()) {
            step(server, got);
        } else if (!got.bytes.empty() && got.items().back().tag == request::disconnect) {
            server.answer(Items{}.success());
        } else {
            ADD_FAILURE() << "unexpected request " << to_hex(got.bytes);
            server.close();
        }
    }
}

Session::Session(Conversation::AdjustTerms terms, const std::string& more_parameters) : SteppedPeer{std::move(terms)} {
    EXPECT_EQ(connect(connection_string() + ";" + more_parameters), 0) << message();
}

uint16_t Session::prepare(uint32_t id, uint16_t inputs, uint32_t flags) {
    uint16_t number = 0;
    answer(prepared(id, inputs).success());
    dbpp_prepare_describe(&sqlca, nullptr, nullptr, &number, "statement", nullptr, nullptr, flags, 0);
    EXPECT_EQ(code(), 0);
    return number;
}

void Session::open(const char* name, uint32_t id, uint32_t granted_flags, uint32_t columns) {
    const uint16_t statement = prepare(id);
    // The cursor shares the statement's id: open("c", 9) is answered with statement 9, then with
    // cursor 9.
    answer(Items{}.number(tag::cursor_id, id).success({{slot::columns, columns}, {slot::open_flags, granted_flags}}));
    dbpp_open(&sqlca, name, nullptr, nullptr, &statement, nullptr, 0, 0, granted_flags);
    EXPECT_EQ(code(), 0);
}

void Session::expect_in_step(Place place) {
    const testing::ScopedTrace trace{place.file_name(), static_cast<int>(place.line()), "expected in step here"};
    // The unusual row count shows whether the client took this reply or one left from an earlier
    // request.
    expect(immediate("next"), executed().success({{slot::rows, 4711}}), place);
    EXPECT_EQ(execute("next"), 0);
    EXPECT_EQ(row_count(), 4711);
}

void Session::expect_disconnected(Place place) {
    const testing::ScopedTrace trace{place.file_name(), static_cast<int>(place.line()), "expected disconnected here"};
    // No step is queued, so a request that still reached the server would fail there as
    // unexpected.
    execute("next");
    EXPECT_EQ(outcome(), "-101 08003");
}

std::string varied_text(size_t size) {
    // Seeding with the size makes the text repeatable: the same size gives the same letters in
    // every run.
    std::minstd_rand random{static_cast<uint32_t>(size)};
    std::string text(size, '\0');
    for (char& letter : text) letter = static_cast<char>('a' + random() % 26);
    return text;
}

}  // namespace qv::test

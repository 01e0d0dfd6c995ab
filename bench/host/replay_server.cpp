/*
 * Runs the replayer in memory: take queues a packet, and answer lets the replayer work through the
 * queue and hands out the bytes that it sent.
 */
#include "replay_server.h"

#include <deque>
#include <utility>

#include "replayer.h"

namespace qv::bench {
namespace {

// The server's end of the link: the packets taken from the library, and what the replayer sent back.
class ServerEnd final : public test::Link {
public:
    bool send(const ByteString& bytes) override {
        to_client.insert(to_client.end(), bytes.begin(), bytes.end());
        return true;
    }

    std::optional<ByteString> receive() override {
        if (from_client.empty()) return std::nullopt;
        ByteString packet = std::move(from_client.front());
        from_client.pop_front();
        return packet;
    }

    void close() override {}

    std::deque<ByteString> from_client;
    ByteString to_client;
};

}  // namespace

struct ReplayServer::State {
    // Declared before conversation, whose initializer sets it; declared after, its own nullptr
    // would overwrite the pointer. The link itself is handed to the conversation, and this pointer
    // does not own it.
    ServerEnd* end = nullptr;
    Replayer replayer;
    Conversation conversation{[this] {
        auto made = std::make_unique<ServerEnd>();
        end = made.get();
        return made;
    }()};
};

ReplayServer::ReplayServer() : state_{std::make_unique<State>()} {}

ReplayServer::~ReplayServer() = default;

void ReplayServer::take(std::vector<uint8_t> packet) {
    state_->end->from_client.push_back(std::move(packet));
}

bool ReplayServer::answer(std::vector<uint8_t>& reply) {
    while (!state_->end->from_client.empty()) {
        if (!state_->replayer.answer_next(state_->conversation)) return false;
    }
    reply.clear();
    // The swap passes the caller's old storage on to the next reply, and the clear before it
    // leaves to_client empty.
    std::swap(reply, state_->end->to_client);
    return true;
}

}  // namespace qv::bench

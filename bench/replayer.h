// The server's side of the measures: it answers each request with bytes prepared before the clock runs, so that what
// is timed is the client and not the server. A connection that begins with the terms is the library's; one that does
// not is a floor's, which sends the requests that the library sent before. It knows no sockets, so that the measure
// of the reply path on this machine replays the same answers.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "replies.h"

namespace qv::bench {

// One link's replies, from the terms on.
struct Conversation {
    explicit Conversation(std::unique_ptr<test::Link> link) : channel{std::move(link)} {}

    test::Channel channel;
    std::shared_ptr<const Replies> replies;
};

// Serves links: the terms and the login when they come, then a prepared reply for each request.
class Replayer {
public:
    // Each request's packets, as they travelled, by the tag that chose its reply.
    using Captured = std::map<uint8_t, ByteString>;

    // Until the link ends.
    void serve(std::unique_ptr<test::Link> link);

    // Takes one packet or message from the link and answers it. False when the link has ended or said something that
    // has no answer.
    bool answer_next(Conversation& conversation);

    // What the library sent last of that kind; empty before it has.
    [[nodiscard]] ByteString captured(uint8_t kind);

private:
    const ByteString& reply_to(const Replies& replies, const test::Incoming& request, uint8_t& kind);
    const ByteString& few_rows(const Replies& replies, bool fetched, uint16_t prefetched);
    std::shared_ptr<const Replies> replies_for(const Terms& terms);
    void capture(uint8_t kind, const test::Incoming& request);

    std::mutex lock_;
    std::shared_ptr<const Replies> replies_;
    Captured captured_;
    // Made when first asked for, which is before the clock runs.
    std::map<std::pair<bool, uint16_t>, ByteString> few_rows_;
};

}  // namespace qv::bench

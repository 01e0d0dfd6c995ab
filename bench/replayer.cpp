/*
 * Answers requests on a link with ready-made bytes and keeps the requests that the floors will
 * repeat. serve loops over answer_next, which either agrees the terms or picks a reply by the tags
 * of the items. All links share the replies, the captured requests and the small fetch replies
 * under one lock, while each conversation has its own channel.
 */
#include "replayer.h"

#include <string_view>

#include "support/wire/tags.h"

namespace qv::bench {
namespace {

namespace request = test::request;
using test::Incoming;
using test::Item;

constexpr uint8_t nothing_captured = 0;

// Where the row counts are in the items of a fetch and a prefetch.
constexpr size_t fetch_rows_at = 8;
constexpr size_t prefetch_rows_at = 10;

bool is_query(const Item& item, const char* text) {
    return std::string_view{item.data}.starts_with(text);
}

const ByteString& prepared(const Replies& replies, const Item& prepare) {
    if (is_query(prepare, long_text)) return replies.prepared_long;
    return is_query(prepare, few_text) ? replies.prepared_few : replies.prepared_rows;
}

const ByteString& opened(const Replies& replies, uint32_t statement) {
    if (statement == long_statement) return replies.opened_long;
    return statement == few_statement ? replies.opened_few : replies.opened_rows;
}

}  // namespace

void Replayer::serve(std::unique_ptr<test::Link> link) {
    Conversation conversation{std::move(link)};
    {
        const std::lock_guard guard{lock_};
        // Still null before the first terms have come. A link that sends a message without terms
        // while it is null gets no answer and is closed.
        conversation.replies = replies_;
    }
    while (answer_next(conversation)) {
    }
    conversation.channel.link().close();
}

bool Replayer::answer_next(Conversation& conversation) {
    const Incoming incoming = conversation.channel.receive();
    if (incoming.kind == Incoming::app_connect) {
        Terms terms = Terms::decode(incoming.bytes).granted();
        // Cleared before the channel and the replies see the terms, so that both work without
        // compression.
        terms.flags &= ~Terms::compression;
        conversation.channel.agree(terms);
        conversation.replies = replies_for(terms);
        return true;
    }
    if (incoming.kind != Incoming::message || !conversation.replies) return false;
    uint8_t kind = nothing_captured;
    const ByteString& reply = reply_to(*conversation.replies, incoming, kind);
    if (kind != nothing_captured) capture(kind, incoming);
    return conversation.channel.link().send(reply);
}

std::shared_ptr<const Replies> Replayer::replies_for(const Terms& terms) {
    const std::lock_guard guard{lock_};
    // Made once, from the first terms to arrive, and shared by every later connection.
    if (!replies_) replies_ = std::make_shared<const Replies>(terms);
    return replies_;
}

// A fetch or get data may follow items that bind or move the cursor; otherwise the first item decides.
const ByteString& Replayer::reply_to(const Replies& replies, const Incoming& request, uint8_t& kind) {
    const std::vector<Item> items = request.items();
    bool fetched = false;
    for (const Item& item : items) {
        if (item.tag == request::get_data) {
            kind = item.tag;
            return replies.piece;
        }
        if (item.tag == request::prefetch) return few_rows(replies, fetched, item.at<uint16_t>(prefetch_rows_at));
        if (item.tag != request::fetch) continue;
        if (item.at<uint32_t>() == few_statement) {
            // The answer waits, since a prefetch item may follow in the same request. A fetch with
            // a prefetch of 5 gets one row and then five; a fetch alone gets one.
            fetched = true;
            continue;
        }
        // A fetch of 0 rows gets an end without rows and is not captured, so it cannot replace the
        // row fetch that a floor repeats.
        const bool moves_only = item.at<uint16_t>(fetch_rows_at) == 0;
        kind = moves_only ? nothing_captured : item.tag;
        return moves_only ? replies.no_rows : replies.rows;
    }
    if (fetched) return few_rows(replies, fetched, 0);
    if (items.empty()) return replies.success;
    const Item& first = items.front();
    switch (first.tag) {
        case request::login: return replies.login;
        case request::ping: kind = first.tag; return replies.ping;
        case request::prepare: return prepared(replies, first);
        case request::open: return opened(replies, first.at<uint32_t>());
        default: return replies.success;
    }
}

const ByteString& Replayer::few_rows(const Replies& replies, bool fetched, uint16_t prefetched) {
    const std::lock_guard guard{lock_};
    // The reference returned outlives the lock: a std::map does not move its entries when others
    // are added, and an entry is not changed once filled.
    auto [place, added] = few_rows_.try_emplace({fetched, prefetched});
    if (added) place->second = replies.few_rows(fetched, prefetched);
    return place->second;
}

void Replayer::capture(uint8_t kind, const Incoming& request) {
    ByteString bytes;
    for (const ByteString& packet : request.packets) bytes.insert(bytes.end(), packet.begin(), packet.end());
    const std::lock_guard guard{lock_};
    // Replaces an earlier request of the same kind. The packets were joined before the lock was
    // taken.
    captured_[kind] = std::move(bytes);
}

ByteString Replayer::captured(uint8_t kind) {
    const std::lock_guard guard{lock_};
    // Returns a copy, so a later capture cannot change it; an unknown kind gets a new empty entry.
    return captured_[kind];
}

}  // namespace qv::bench

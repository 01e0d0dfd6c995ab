// Messages over a link: cut into packets, compressed and scrambled as the terms say.
#pragma once

#include <zlib.h>

#include <memory>
#include <mutex>

#include "support/wire/terms.h"

namespace qv::test {

struct Incoming {
    enum kind_of { closed, message, cancel, app_connect, probe };

    kind_of kind = closed;
    ByteString bytes;                 // the items of a message, unscrambled and inflated; otherwise the packet's body
    std::vector<ByteString> packets;  // as they travelled

    [[nodiscard]] std::vector<Item> items() const { return decode_items(bytes); }
};

// One thread receives; any may send.
class Channel {
public:
    explicit Channel(std::unique_ptr<Link> link);
    ~Channel();

    [[nodiscard]] Link& link() const { return *link_; }
    [[nodiscard]] const Terms& terms() const { return terms_; }

    // Liveness packets are passed over, and a cancel discards the message that it cuts short.
    Incoming receive();

    // Sends the answer to the AppConnect packet and keeps to it from now on.
    void agree(const Terms& terms);

    // Without `last` the message goes on in the next call.
    bool send(const Items& items, bool last = true);

    void acknowledge_cancel();
    void send_liveness();

private:
    [[nodiscard]] bool compressing() const { return (terms_.flags & Terms::compression) != 0; }
    [[nodiscard]] bool reaches_threshold(size_t packet_size) const;
    bool send_data(ByteString body, uint8_t flags);
    bool deflate_body(ByteString& body);
    bool inflate_onto(ByteString& message, ByteString& body);

    std::unique_ptr<Link> link_;
    Terms terms_;
    std::mutex send_lock_;
    z_stream deflater_{};
    z_stream inflater_{};
};

}  // namespace qv::test

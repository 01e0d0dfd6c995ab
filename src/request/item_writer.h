// Puts the items of one request.
#pragma once

#include <cstdint>
#include <string_view>

#include "request/client_connection.h"
#include "request/presentation.h"

namespace qv {

// The first failure is handled on the spot and makes every later put do nothing, so a worker puts all its items and
// looks at the result once.
class ItemWriter {
public:
    ItemWriter(c_client_connection& connection, a_request_status& status)
        : connection_{connection},
          status_{status},
          result_{connection.connected() ? worker_result::ok : worker_result::connection_lost} {}

    [[nodiscard]] c_client_connection& connection() const { return connection_; }
    [[nodiscard]] a_request_status& status() const { return status_; }
    [[nodiscard]] bool ok() const { return result_ == worker_result::ok; }
    [[nodiscard]] worker_result result() const { return result_; }

    // An item whose data are the given numbers, each in the width of its type.
    template <class... Fields>
    ItemWriter& put(item_tag tag, Fields... fields) {
        [[maybe_unused]] ByteWriter data{reserve(tag, (0 + ... + sizeof fields))};
        (data.le(fields), ...);
        return *this;
    }

    // One item, or a long value.
    ItemWriter& bytes(item_tag tag, Bytes data, scrambling mode = scrambling::off);

    // Without a terminator. Null counts as the empty text.
    ItemWriter& text(item_tag tag, std::string_view text, scrambling mode = scrambling::off);
    ItemWriter& text(item_tag tag, const char* text, scrambling mode = scrambling::off);

    // A value made of two pieces.
    ItemWriter& joined(item_tag tag, Bytes first, Bytes second);

    // Takes the result of a step of the caller's own; anything but `ok` stops the writer.
    void fail(worker_result result) {
        if (ok()) result_ = result;
    }

    // Ends the request and sends it.
    [[nodiscard]] worker_result send();

private:
    // Empty after a failure.
    MutableBytes reserve(item_tag tag, uint8_t size);
    void check(pres_result result);

    c_client_connection& connection_;
    a_request_status& status_;
    worker_result result_;
};

}  // namespace qv

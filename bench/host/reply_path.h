// The library's reply path on this machine, as a fetch of the rows measure travels it: the library's requests go to
// the same replaying server as under Windows, and its replies come back through the framing of a TCP/IP connection
// and the stream connection to the fetch worker, which reads them into host variables laid out as an application's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "contents.h"
#include "meter.h"

namespace qv::bench {

// The rows of one fetch, as the host variables of the rows measure hold them.
struct FetchedRow {
    int32_t number;
    double real;
    char text[text_length + 1];
};

class ReplyPath {
public:
    // Connects, prepares and opens the rows cursor. The server's work is left out of the meter's count.
    explicit ReplyPath(Meter& meter);
    ReplyPath(const ReplyPath&) = delete;
    ReplyPath& operator=(const ReplyPath&) = delete;
    ~ReplyPath();

    // Why the path could not be set up or a fetch went wrong; empty while all is well.
    [[nodiscard]] const std::string& failure() const;

    // Fetches rows_per_fetch rows `count` times, counting only the library's calls, and checks them after the last.
    // False when a fetch or the check failed.
    [[nodiscard]] bool fetch(uint32_t count);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::bench

// The binary trace of one connection's packets, for a separate tool to read. Any thread may write to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "streams/protocol.h"
#include "utils/bytes.h"
#include "utils/os/file.h"
#include "utils/os/lock.h"

namespace qv {

enum class trace_record : uint8_t { sent = 0, received = 1, peer_address = 2, close = 3, text = 4, start = 5 };

// Does nothing while no file is open.
class c_strm_pktdump {
public:
    explicit c_strm_pktdump(link_protocol protocol) : protocol_{protocol} {}

    // Opens a file of its own in the directory, which is made when missing. A failure is silent.
    void open(std::string_view directory);
    void close();
    [[nodiscard]] bool is_open() const { return open_; }

    void write(trace_record type, Bytes payload = {}) {
        if (is_open()) write_record(type, payload);
    }
    void write_text(std::string_view text);

    // The note that a trace begins with. `peer_address` is empty for a local connection.
    void dump_connection_info(std::string_view peer_address);

private:
    void write_record(trace_record type, Bytes payload);

    const link_protocol protocol_;
    std::atomic<bool> open_ = false;
    CriticalSection lock_;
    File file_;
};

}  // namespace qv

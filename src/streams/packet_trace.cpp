/*
 * Writes a connection's trace as a run of records, each a fixed-size header followed by its
 * payload. Opening makes the directory, picks a file name not in use and sets the flag that the
 * writers test first. Text, packets and the opening note all end in write_record, which holds the
 * trace's lock for a whole record, so records from several threads do not mix. The two counters
 * belong to the process and are atomic because that lock covers one trace only.
 */
#include "streams/packet_trace.h"

#include <array>
#include <string>

#include "streams/app_connect.h"
#include "utils/os/clock.h"
#include "utils/os/system_info.h"
#include "utils/path.h"

namespace qv {
namespace {

// Must equal the sum of the fields in write_record: 4 bytes for size, format and type, 7 for the
// date, 7 for the time, 5 for link and sequence number.
constexpr size_t record_header_size = 23;
constexpr uint8_t record_format = 6;
// The format has a field for the day of the year, which traces always leave at 0.
constexpr uint16_t unset_day_of_year = 0;
constexpr std::array<uint8_t, 19> start_payload{2};

constexpr size_t max_trace_path_length = 263;
constexpr size_t max_address_length = 50;
constexpr size_t max_computer_name_length = 50;
constexpr size_t max_os_text_length = 100;

enum class trace_link : uint8_t { other = 0, tcpip = 3, spx = 5 };

// Shared by all the traces of the process, so that their packets can be put in one order.
std::atomic<uint32_t> next_sequence_number = 1;
std::atomic<uint32_t> next_file_number = 1;

// The trace has its own numbers: tcpip is 6 in link_protocol but 3 here, and shared_memory becomes
// 0.
trace_link trace_link_of(link_protocol protocol) {
    switch (protocol) {
        case link_protocol::tcpip: return trace_link::tcpip;
        case link_protocol::spx: return trace_link::spx;
        default: return trace_link::other;
    }
}

// Whether it worked shows when the file is opened.
void make_directories(std::string_view directory) {
    const std::string path{directory};
    if (file_stat(path.c_str()) || file_mkdir(path.c_str())) return;
    const std::optional<size_t> separator = path_last_separator(directory);
    if (!separator || *separator == 0) return;
    // Parents first, then the failed mkdir again: with only `a` present, `a/b/c` makes `a/b` and
    // then `a/b/c`.
    make_directories(directory.substr(0, *separator));
    static_cast<void>(file_mkdir(path.c_str()));
}

std::string unused_trace_path(std::string_view directory) {
    std::string path;
    do {
        // Each try takes a new number, so traces opened at the same time do not pick the same
        // name.
        path = path_join(directory, "conn_" + std::to_string(next_file_number++) + ".dmp");
    } while (file_readable(path.c_str()));
    return path;
}

}  // namespace

void c_strm_pktdump::open(std::string_view directory) {
    if (directory.empty() || directory.size() > max_trace_path_length) return;
    make_directories(directory);
    const std::string path = unused_trace_path(directory);
    // The file name has lengthened the path, so the limit is tested again.
    if (path.size() > max_trace_path_length) return;

    const Locked guard{lock_};
    file_ = file_open(path.c_str(), {file_mode::write, file_mode::create, file_mode::append});
    open_ = static_cast<bool>(file_);
}

void c_strm_pktdump::close() {
    const Locked guard{lock_};
    open_ = false;
    file_.close();
}

void c_strm_pktdump::write_text(std::string_view text) {
    if (!is_open()) return;
    // The terminator is part of the payload: "abc" is written as 4 bytes.
    const std::string terminated = std::string{text} + '\0';
    write_record(trace_record::text, bytes_of(terminated));
}

void c_strm_pktdump::dump_connection_info(std::string_view peer_address) {
    if (!is_open()) return;
    std::string note = "TWL Version: " + std::string{client_version_text};
    note.append("\n\tPort: ").append(strm_protocol_name(protocol_));
    if (peer_address.empty()) {
        note.append(", Local Connection");
    } else {
        note.append(", Connected to: ").append(peer_address.substr(0, max_address_length));
    }
    note.append("\n\tThis Machine: ").append(os_computer_name().substr(0, max_computer_name_length));
    note.append(", OS: ").append(os_name_text().text.substr(0, max_os_text_length));

    write(trace_record::start, start_payload);
    write_text(note);
}

void c_strm_pktdump::write_record(trace_record type, Bytes payload) {
    const bool is_packet = type == trace_record::sent || type == trace_record::received;
    const Locked guard{lock_};
    const DateTime now = time_local_now();

    std::array<uint8_t, record_header_size> header;
    ByteWriter out{header};
    out.le_u16(static_cast<uint16_t>(payload.size())).u8(record_format).le(type);
    out.le_u16(now.year).u8(now.month).u8(now.weekday).le_u16(unset_day_of_year).u8(now.day);
    out.u8(now.hour).u8(now.minute).u8(now.second).le_u32(now.microsecond);
    // Only packets use up a number. With 7 next, a text record shows 7, the packet after it also
    // shows 7, and the counter moves to 8.
    out.le(trace_link_of(protocol_)).le_u32(is_packet ? next_sequence_number++ : next_sequence_number.load());

    // A trace that cannot be written is no reason to disturb the connection.
    static_cast<void>(file_write(file_, Bytes{header}) && file_write(file_, payload));
}

}  // namespace qv

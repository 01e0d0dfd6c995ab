
/*
 * Checks the packet dump by letting a connection write one and then parsing the file byte by byte.
 * The dump is opened on a connection that has already exchanged its AppConnect, so the file starts
 * behind that exchange. The parser checks the fixed fields itself and hands back only the type,
 * number and payload of each record.
 */
#include "streams/streams_fixture.h"
#include "utils/os/clock.h"

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::StartsWith;

struct Record {
    trace_record type;
    uint32_t sequence;
    std::string payload;
};

std::vector<Record> read_trace(const std::string& path, uint8_t link_code) {
    const std::string file = read_file(path);
    ByteReader in{bytes_of(file)};
    std::vector<Record> records;
    while (!in.at_end()) {
        // This counts the payload only. The header fields between it and the payload are not
        // included.
        const uint16_t length = in.le_u16();
        EXPECT_EQ(in.u8(), 6);
        const auto type = in.le<trace_record>();
        // A difference of one is allowed, so that a run across the turn of the year still passes.
        EXPECT_NEAR(in.le_u16(), time_local_now().year, 1);
        EXPECT_LT(in.u8(), 12);  // month
        EXPECT_LT(in.u8(), 7);   // weekday
        EXPECT_EQ(in.le_u16(), 0);
        const uint8_t day = in.u8();
        EXPECT_TRUE(day >= 1 && day <= 31);
        EXPECT_LT(in.u8(), 24);
        EXPECT_LT(in.u8(), 60);
        EXPECT_LT(in.u8(), 60);
        EXPECT_EQ(in.le_u32() % 1000, 0);  // milliseconds
        EXPECT_EQ(in.u8(), link_code);
        // The braces fix the order from left to right, so the number is read before the payload
        // that follows it in the file.
        records.push_back({type, in.le_u32(), std::string{text_of(in.bytes(length))}});
    }
    EXPECT_TRUE(in.ok());
    return records;
}

std::string binary(const char* digits) {
    return std::string{text_of(hex(digits))};
}

class PacketTrace : public StreamsTest {
protected:
    MemoryConnection connect_traced(const std::string& directory, link_protocol protocol = link_protocol::tcpip) {
        StrmSetLinkOptions(client(), {.packet_dump = directory});
        const MemoryConnection made = streams.connect({}, protocol);
        StrmOpenPacketDump(made.connection, directory);
        return made;
    }
};

TEST_F(PacketTrace, RecordsAConnectionFromStartToClose) {
    // The port hands this address over while connecting, so it must be set first.
    streams.network.protocols[link_protocol::tcpip].address = "10.0.0.1";
    // Mixed separators and a closing backslash still lead to a/b/c.
    auto [connection, link] = connect_traced("a/b\\c\\");
    ASSERT_EQ(connection.end_message(), stream_result::ok);
    connection.trace_error("do_recv", 2);
    // This announces 65535 bytes but has five. The dump holds the bytes as they came.
    link.deliver(hex("1800FFFF 0A"));
    StrmDumpMessage(connection, msg::link_started, "X");
    StrmAbort(connection);

    using enum trace_record;
    // Strings with zero bytes are built from pieces, since a literal would end at the first one.
    // Text from trace_error and StrmDumpMessage is stored with its closing zero.
    EXPECT_THAT(read_trace("a/b/c/conn_1.dmp", 3),
                ElementsAre(FieldsAre(start, 1, '\2' + std::string(18, '\0')),
                            FieldsAre(text, 1,
                                      StartsWith("TWL Version: 10.0.0.2744\n\tPort: TCPIP, Connected to: 10.0.0.1\n"
                                                 "\tThis Machine: ")),
                            FieldsAre(sent, 1, binary("18010004")),
                            FieldsAre(text, 2, std::string{"function do_recv code 2"} + '\0'),
                            FieldsAre(received, 2, binary("1800FFFF 0A")),
                            FieldsAre(text, 3, std::string{"The X link has started"} + '\0'),
                            FieldsAre(trace_record::close, 3, "")));
}

TEST_F(PacketTrace, TakesTheNextFreeFileNameAndStopsWhenClosed) {
    write_file("conn_1.dmp", "");
    write_file("conn_2.dmp", "");
    auto [connection, link] = connect_traced(".", link_protocol::shared_memory);
    StrmClosePacketDump(connection);
    ASSERT_EQ(connection.end_message(), stream_result::ok);

    const std::vector<Record> records = read_trace("conn_3.dmp", 0);
    // The start and the text behind it: the message sent after closing the dump leaves no record.
    ASSERT_EQ(records.size(), 2);
    EXPECT_THAT(records[1].payload, testing::HasSubstr("Port: SharedMemory, Local Connection\n"));
}

TEST_F(PacketTrace, AnUnusableDirectoryLeavesTheConnectionWorking) {
    write_file("file", "");
    // A plain file, a path below a plain file, and a name of 300 characters.
    for (const std::string& directory : {std::string{"file"}, std::string{"file\\below"}, std::string(300, 'd')}) {
        auto [connection, link] = connect_traced(directory);
        EXPECT_FALSE(connection.trace().is_open());
        EXPECT_EQ(connection.end_message(), stream_result::ok);
    }
}

}  // namespace
}  // namespace qv::test

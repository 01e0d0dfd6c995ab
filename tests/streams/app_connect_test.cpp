/*
 * Checks the app-connect record on its own and then its exchange over a scripted link. The record
 * tests encode fields, damage single bytes and compare the bytes or the fault reported. The
 * exchange tests open a connection, let the link deliver prepared packets while StrmSendAppConnect
 * runs, and then look at the result, the packets sent, the indicators and the log. The last two
 * make allocations fail at chosen moments. The take_ calls collect what has gathered so far, so
 * their place relative to the call under test matters.
 */
#include "streams/streams_fixture.h"
#include "support/leaks.h"

namespace qv::test {
namespace {

using enum app_connect_result;
using testing::ElementsAre;

// The record, cut or extended to the length that it states.
ByteString record_of(const AppConnect& fields) {
    const AppConnectBytes whole = app_connect_encode(fields);
    ByteString record{whole.begin(), whole.end()};
    // A stated length of 75 cuts the tail off, and one beyond the encoded bytes is filled up with
    // 0xEE, so the size always agrees with the length field.
    record.resize(fields.record_length, 0xEE);
    return record;
}

// Overwrites bytes in a copy and never lengthens it, so offset plus text must lie within the
// record.
ByteString patched(ByteString record, size_t offset, const std::string& text) {
    std::ranges::copy(text, record.data() + offset);
    return record;
}

TEST(AppConnectRecord, HasTheLayoutOfTheWire) {
    const AppConnect fields{.status = app_connect_status::failed,
                            .version = {.major = 10, .minor = 1, .patch = 7, .build = 2744},
                            .liveness_timeout = -1,
                            .encryption = encryption_type::simple,
                            .echo = 0x0807060504030201,
                            .flags = {app_connect_flag::compression_allowed, app_connect_flag::dedicated_task},
                            .compression_threshold = 120,
                            .idle_timeout = 240,
                            .charset_label = std::string(40, 'c'),
                            .language = "lang",
                            .language_continuation = "more",
                            .charset_name = "name"};
    // Numbers are little-endian: the length 178 is B200, the build 2744 (0x0AB8) is B80A, and the
    // timeout of -1 is FFFF. The patch level 7 stands apart from the rest of the version, after
    // the build.
    ByteString expected = hex("B200 02 03 0200 0A 01 FFFF 0100 0102030405060708 0A00 B405 0A000000 7800 F000 B80A 07");
    expected.resize(178);
    // The label has 40 characters but only 30 reach the wire. Byte 74 stays zero as the
    // terminator, and the language begins at 75.
    expected = patched(patched(expected, 44, std::string(30, 'c')), 75, "lang");
    expected = patched(patched(expected, 106, "more"), 127, "name");

    EXPECT_EQ(record_of(fields), expected);
    // Decoding and encoding again must lose nothing that the wire carries.
    EXPECT_EQ(record_of(app_connect_decode(expected)), expected);
}

TEST(AppConnectRecord, IsCheckedFieldByField) {
    // The label fills bytes 44 to 46 and ends with a zero at 47. The case that patches byte 48
    // thus puts text behind the terminator, which counts as corruption.
    const ByteString good = record_of({.charset_label = "abc"});
    // These two differ only in the minor version. Byte 105, the last of a record of 106 bytes,
    // must be zero for minor 6 but is not checked for minor 5.
    const ByteString minor_5 = record_of({.record_length = 106, .protocol_minor = 5});
    const ByteString minor_6 = record_of({.record_length = 106, .protocol_minor = 6});
    // Each record is paired with the fault expected, empty when it is acceptable. Several cases
    // sit on either side of a limit: 74 bytes are too few while 75 will do for minor 1 but not for
    // minor 2. The patches at 126 and 177 hit the last bytes of the two continuation fields, and
    // 31 characters at 44 run over the terminator at 74.
    const std::vector<std::pair<ByteString, std::string_view>> cases{
        {good, ""},
        {{good.begin(), good.end() - 1}, "AppConnect size doesn't match"},
        {{}, "AppConnect Packet too small"},
        {record_of({.record_length = 74}), "AppConnect Packet too small"},
        {record_of({.protocol_major = 1}), "Streams major version too small"},
        {record_of({.record_length = 75, .protocol_minor = 1}), ""},
        {record_of({.record_length = 75, .protocol_minor = 2}), "Major version and app connect size don't match"},
        {record_of({.record_length = 106}), "Major version and app connect size don't match"},
        {record_of({.record_length = 106, .protocol_major = 3}), ""},
        {record_of({.record_length = 240, .protocol_minor = 11}), ""},
        {record_of({.packet_size = 299}), "Max packet size invalid"},
        {record_of({.packet_size = 16001}), "Max packet size invalid"},
        {record_of({.version = {.major = 5}}), "DB Version invalid"},
        {record_of({.version = {.major = 20}}), "DB Version invalid"},
        {patched(good, 44, std::string(31, 'x')), "Charset corrupted"},
        {patched(good, 48, "x"), "Charset corrupted"},
        {patched(good, 177, "x"), "Charset (extra) corrupted"},
        {patched(minor_5, 105, "x"), ""},
        {patched(minor_6, 105, "x"), "Language corrupted"},
        {patched(good, 126, "x"), "Language (extra) corrupted"},
    };
    for (const auto& [record, fault] : cases)
        EXPECT_EQ(app_connect_fault(record).value_or(""), fault) << to_hex(record);
}

using AppConnectExchange = StreamsTest;

TEST_F(AppConnectExchange, SendsTheRecordAndAdoptsTheFirstReply) {
    auto [connection, link] = streams.open();
    // Both replies arrive during a single wait. The minor version 9 comes from the first, and only
    // one indicator may result.
    link.on_wait = [&link = link] {
        link.deliver(
            app_connect_packet(record_of({.record_length = 106, .protocol_minor = 9, .liveness_timeout = -1})));
        return link.deliver(app_connect_packet(record_of({})));
    };
    const AppConnect request{.liveness_timeout = 30};
    // The first reply has 106 bytes and ends before the charset name at offset 127, so the old
    // value must be cleared and not left standing.
    AppConnect reply{.charset_name = "stale"};
    ASSERT_EQ(StrmSendAppConnect(connection, request, reply), ok);

    EXPECT_THAT(link.take_sent(), ElementsAre(app_connect_packet(record_of(request))));
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::app_connect_reply));
    // The reply carried -1 on the wire, yet the caller must see 120.
    EXPECT_EQ(reply.liveness_timeout, 120);
    EXPECT_EQ(reply.charset_name, "");
    EXPECT_EQ(long_mode_minor, 9);
    EXPECT_EQ(StrmSendAppConnect(connection, request, reply), already_connected);
}

TEST_F(AppConnectExchange, AsksForNoLivenessOverSharedMemory) {
    auto [connection, link] = streams.open(link_protocol::shared_memory);
    AppConnect reply;
    // No answer is scripted, so the call itself fails. What counts is the record sent, where the
    // requested 30 has become 0.
    EXPECT_EQ(StrmSendAppConnect(connection, {.liveness_timeout = 30}, reply), no_valid_reply);
    EXPECT_THAT(link.take_sent(), ElementsAre(app_connect_packet(record_of({.liveness_timeout = 0}))));
}

TEST_F(AppConnectExchange, FailsWithoutAValidReply) {
    // The packets that answer the request, and the exact log lines that must follow.
    struct Case {
        std::vector<Packet> answers;
        std::vector<std::string> log;
    };
    const auto failure = [](const char* label, int code) { return line(msg::operation_failed, label, code); };
    const Packet good = app_connect_packet(record_of({}));
    // In turn: no answer at all; a data packet first, which the good reply behind it cannot make
    // up for; a good reply followed by another packet; a reply with an invalid field, which logs
    // the fault and the failure; and a reply whose echo differs from the request's.
    const std::vector<Case> cases{
        {{}, {failure("sconn::receive", 4)}},
        {{data_packet(hex("0101")), good}, {failure("sconn::receive", 0)}},
        {{good, hex("19010005 00")}, {line(msg::app_connect_not_scrambled)}},
        {{app_connect_packet(record_of({.packet_size = 1}))},
         {"Max packet size invalid", failure("StrmVerifyAppConnectPkt", 0)}},
        {{app_connect_packet(record_of({.echo = 1}))}, {failure("StrmVerifyAppConnectPkt2", 0)}},
    };
    for (const Case& with : cases) {
        auto [connection, link] = streams.open();
        // The answers are delivered while the request is being put on the link, so they are
        // already there when the call starts to look for a reply.
        link.on_put = [&with, &link = link](const Packet&) {
            for (const Packet& answer : with.answers) link.deliver(answer);
        };
        // Empties the log, so that lines from opening the connection or from an earlier case do
        // not count.
        take_log();
        AppConnect reply;
        EXPECT_EQ(StrmSendAppConnect(connection, {}, reply), no_valid_reply);
        EXPECT_EQ(take_log(), with.log);
    }

    auto [connection, link] = streams.open();
    // When the link refuses the request the result is send_failed and not no_valid_reply.
    link.put_answer = transport_result::failed;
    AppConnect reply;
    EXPECT_EQ(StrmSendAppConnect(connection, {}, reply), send_failed);
    EXPECT_THAT(take_log(), ElementsAre(failure("sconn::end_message", 1)));
}

TEST_F(AppConnectExchange, AReplyThatCannotBeKeptFailsTheConnection) {
    auto [connection, link] = streams.open();
    ASSERT_TRUE(link.deliver(make_packet(packet_type::liveness, {})));  // so that the pool has buffers
    // Comes after the first delivery, which must still be able to allocate.
    const FailingAllocation failing{qv_checked_state};
    EXPECT_FALSE(link.deliver(app_connect_packet(record_of({}))));
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::error));
}

TEST_F(AppConnectExchange, SurvivesEveryFailureToSetCompressionUp) {
    int failures = 0;
    // Each round uses a fresh connection and passes the next number to FailingAllocation. The
    // rounds go on until the call no longer reports compression_failed; the starting value only
    // lets the loop begin.
    for (app_connect_result result = compression_failed; result == compression_failed; ++failures) {
        auto [connection, link] = streams.open();
        // Delivered before allocations start to fail, so that the failures strike in
        // StrmSendAppConnect and not in keeping the reply.
        link.deliver(app_connect_packet(record_of({.flags = app_connect_flag::compression})));
        const FailingAllocation failing{qv_checked_state, failures};
        AppConnect reply;
        result = StrmSendAppConnect(connection, {}, reply);
        // Success is right only in a round where no allocation failed, so a failure that goes
        // unreported is caught here.
        EXPECT_EQ(result, failing.happened() ? compression_failed : ok);
    }
    // The count includes the final, successful round. More than 5 therefore means that at least
    // five rounds ended in compression_failed, which shows that the failures really were reached.
    EXPECT_GT(failures, 5);
}

}  // namespace
}  // namespace qv::test

// Items in packets: long values in both forms, server messages and compression.
#include <gmock/gmock.h>

#include <future>

#include "support/session.h"

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// Pins how items are split over packets and put together again, by comparing requests with
// expected bytes and playing scripted replies to the client. A test first arms its Session with
// expect, answer or on_request, then makes the client call, and afterwards reads the outcome from
// the session or its host variables. An item is a length byte that counts tag and data, then the
// tag, then the data; FB, 250 bytes of data, is the largest plain length, and FC opens a long
// value. Numbers inside items are little-endian, the size in a packet header is big-endian.
std::string hex_of(const std::string& text) {
    return to_hex({text.begin(), text.end()});
}

// Runs the statement and returns the request as it travelled.
Incoming sent_for(Session& session, const std::string& statement) {
    // A promise cannot be copied, so the handler and this function share it through a pointer.
    auto sent = std::make_shared<std::promise<Incoming>>();
    session.on_request([sent](Conversation& server, const Incoming& got) {
        sent->set_value(got);
        server.answer(executed().success());
    });
    // After a failed call the handler may never have run, and waiting for the future could then
    // block for good. The empty request returned instead makes the callers' own checks fail.
    return session.execute(statement) == 0 ? sent->get_future().get() : Incoming{};
}

void fetch_option(Session& session, HostVariables& into) {
    // The request is not compared here and the reply is scripted, so the option's name has no
    // influence on the value that arrives.
    dbpp_getoption(session, 0, nullptr, "option", into);
}

TEST(LongValues, BeginAt251BytesAndUseDirectChunksFromProtocol210) {
    const std::string text = varied_text(251);
    const std::string head = hex_of(text.substr(0, 250));
    const std::string last = hex_of(text.substr(250));
    // The count item 06 43 holds the number 7 and then its slot, 02; this is the 7 that row_count
    // returns below.
    const ByteString reply = hex("01 00 05 2C 00 00 00 00 01 42 06 43 07 00 00 00 02 01 00");
    {
        Session session;
        session.expect(hex("FB 19" + head + "01 00 01 00"), reply);
        EXPECT_EQ(session.execute(text.substr(0, 250)), 0);
        // After the marker FC 19 comes the total, FB 00 00 00 for 251. A direct chunk gives its
        // size in the two bytes after C3 and its data follows the item, so one chunk is enough
        // where inline chunks would need two.
        session.expect(hex("FC 19 05 C0 FB 00 00 00 03 C3 FB 00" + head + last + "01 C2 01 00 01 00"), reply);
        EXPECT_EQ(session.execute(text), 0);
        EXPECT_EQ(session.row_count(), 7);
    }
    Session older{protocol_minor(9)};
    // An inline chunk carries its data within the item and so holds at most 250 bytes: FB C1 takes
    // those, and 02 C1 the one byte left over. 01 C2 ends the value in both forms.
    older.expect(hex("FC 19 05 C0 FB 00 00 00 FB C1" + head + "02 C1" + last + "01 C2 01 00 01 00"), reply);
    EXPECT_EQ(older.execute(text), 0);
}

TEST(LongValues, AnInlineChunkThatWouldFillItsPacketGoesIntoTheNext) {
    Session session{[](Terms& terms) {
                        terms.protocol_minor = 9;
                        terms.packet_size = 300;
                    },
                    "CBSIZE=300"};
    std::vector<ByteString> packets = sent_for(session, varied_text(283)).packets;
    ASSERT_EQ(packets.size(), 2U);
    // The 4 header bytes, 8 for marker and total, 252 for the full chunk and 35 for the remaining
    // 33 bytes make 299, or 01 2B, one less than the packet size. Only the end items move to the
    // second packet.
    EXPECT_THAT(to_hex(packets[0]), StartsWith("18 00 01 2B FC 19 05 C0 1B 01 00 00 FB C1"));
    EXPECT_EQ(to_hex(packets[1]), "18 01 00 0A 01 C2 01 00 01 00");

    packets = sent_for(session, varied_text(284)).packets;
    ASSERT_EQ(packets.size(), 2U);
    // With one more byte the last chunk would bring the packet to exactly 300, so it moves as a
    // whole. The first packet stops at 4 + 8 + 252 = 264, or 01 08, and the second starts with the
    // 34 bytes under length 23.
    EXPECT_THAT(to_hex(packets[0]), StartsWith("18 00 01 08"));
    EXPECT_THAT(to_hex(packets[1]), StartsWith("18 01 00 2E 23 C1"));
}

TEST(LongValues, DirectChunksFillTheirPacketsAndAreNotBegunInTheLast23Bytes) {
    Session session;
    std::vector<size_t> sizes;
    for (const ByteString& packet : sent_for(session, varied_text(4000)).packets) sizes.push_back(packet.size());
    // A direct chunk may fill its packet to the last byte. The first packet holds 1460 - 4 - 8 - 4
    // = 1444 bytes of text and the second 1460 - 4 - 4 = 1452. The remaining 1104 need 4 + 4 bytes
    // before them and 6 after them, which gives 1118.
    EXPECT_THAT(sizes, ElementsAre(1460, 1460, 1118));

    // The first name ends 32 or 31 bytes before the packet does, and the second's marker and header take 8 of them.
    for (const auto& [name_size, first_packet] : {std::pair{1407U, 1460U}, std::pair{1408U, 1437U}}) {
        const std::string name = varied_text(name_size);
        session.on_request([name, first_packet](Conversation& server, const Incoming& got) {
            // With 1407 bytes, 32 - 8 = 24 bytes are left and a chunk of the second name still
            // starts there. With 1408 only 23 are left, so the packet is sent short, at 1437.
            EXPECT_EQ(got.packets.front().size(), first_packet);
            EXPECT_EQ(got.items().at(2).data, name);
            server.answer(Items{}.success());
        });
        dbpp_setoption(session, 0, name.c_str(), name.c_str(), nullptr);
        EXPECT_EQ(session.code(), 0);
    }
}

TEST(LongValues, LargeOnesTravelBothWaysOverEveryKindOfLink) {
    const std::string text = varied_text(300'007);
    const std::pair<uint16_t, const char*> links[] = {
        {10, ""}, {9, ""}, {10, "ENC=simple"}, {10, "COMP=yes"}, {9, "COMP=yes;ENC=simple;CBSIZE=16000"}};
    for (const auto& [minor, parameters] : links) {
        SCOPED_TRACE(std::to_string(minor) + " " + parameters);
        Session session{protocol_minor(minor), parameters};
        // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing both 300,007-byte
        // strings.
        EXPECT_TRUE(sent_for(session, text).items().at(0).data == text);

        // The reply has to use the form that the link's protocol allows: direct chunks for minor
        // version 10, a plain item for 9.
        Items reply =
            minor == 10 ? Items{}.direct(value_tag::long_text, text, 1400) : Items{}.item(value_tag::long_text, text);
        HostVariables output;
        output.add(QV_TYPE_LONG_TEXT, static_cast<int32_t>(text.size()));
        session.answer(reply.end().success());
        fetch_option(session, output);
        EXPECT_EQ(session.code(), 0);
        EXPECT_TRUE(output[0].bytes() == text);
    }
}

// The long value of a binary option, up to its first chunk.
Items long_binary(uint32_t total) {
    // For a total of 6 the header item appended to the marker is 05 C0 06 00 00 00.
    return Items{hex("FC 71")}.number(tag::long_header, total);
}

TEST(LongValues, ChunksOfBothKindsMixAndWhatExceedsTheTotalIsDropped) {
    Session session;
    HostVariables output;
    output.add(QV_TYPE_LONG_BINARY, 6);
    // Read in order: "ab", an empty chunk, "c", then a direct chunk of five bytes, of which "def"
    // completes the six and 01 C2 is surplus data. The next direct chunk also holds 01 C2 as data,
    // and "g" is surplus too. A reader that took those bytes for the end of the value would lose
    // its place; the last 01 C2 is the real end.
    session.answer(long_binary(6)
                       .append(hex("03 C1 61 62  01 C1  03 C3 01 00 63  03 C3 05 00 64 65 66 01 C2"
                                   "03 C3 02 00 01 C2  02 C1 67  01 C2"))
                       .end()
                       .success());
    fetch_option(session, output);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(output[0].bytes(), "abcdef");
    session.expect_in_step();
}

TEST(LongValues, AMalformedOneLosesTheConnection) {
    const char* const cases[] = {
        "FC 71 01 C2",                                // no header
        "FC 71 04 C0 02 00 00",                       // a short header
        "FC 71 05 C0 02 00 00 00 02 C1 61 01 C2",     // ends early
        "FC 71 05 C0 02 00 00 00 FC C1",              // a chunk without data of its own
        "FC 71 05 C0 02 00 00 00 02 C3 02",           // half a count
        "FC 71 05 C0 02 00 00 00 03 C3 FF 00",        // more than the packet holds
        "FC 71 05 C0 00 00 00 00 01 C3 01 C2",        // no count, while the rest is skipped
        "FC 71 05 C0 00 00 00 00 03 C3 FF 00 01 C2",  // more than the packet holds, likewise
    };
    for (const char* value : cases) {
        SCOPED_TRACE(value);
        Session session;
        HostVariables output;
        output.add(QV_TYPE_LONG_BINARY, 6);
        // The rest of the reply is complete, so the damaged value is what costs the connection.
        session.answer(Items{hex(value)}.end().success());
        fetch_option(session, output);
        EXPECT_EQ(session.outcome(), "-308 40W07");
        session.expect_disconnected();
    }
}

// The callback is a plain function without a context of its own, so it collects into a global.
// Nothing empties the list, and another test that used it would find these entries first.
std::vector<std::string> server_messages;

void note_message(SQLCA*, uint8_t type, uint32_t code, uint16_t length, const char* text) {
    // The length leaves out the terminating zero, and the text must not contain a zero before it.
    EXPECT_EQ(strlen(text), length);
    server_messages.push_back(std::to_string(type) + " " + std::to_string(code) + " " + text);
}

Items server_message(const std::string& text) {
    // The type byte 3 and the code, four bytes wide, make the item 06 02 03 70 11 01 00; the text
    // follows as an item of its own.
    return Items{}.number(tag::server_message, uint8_t{3}, uint32_t{70000}).item(tag::text, text);
}

TEST(ServerMessages, ReachTheCallbackFromAnywhereInAReply) {
    Session session;
    // The cast hides the signature from the compiler, so note_message must match what the library
    // passes for this kind of callback.
    db_register_a_callback(session, QV_CALLBACK_SERVER_MESSAGE, reinterpret_cast<a_callback>(note_message));
    const std::string longer = varied_text(600);
    const std::string too_long = varied_text(70000);
    HostVariables output;
    output.add(QV_TYPE_LONG_BINARY, 6);
    // Messages stand before the value, between two of its chunks, after it and after the end of
    // the items. The value must still come out as "abcd", with no message text mixed in.
    session.answer(server_message("first")
                       .append(long_binary(4))
                       .item(tag::inline_chunk, "ab")
                       .append(server_message(longer))
                       .item(tag::inline_chunk, "cd")
                       .item(tag::long_end)
                       .append(server_message(too_long))
                       .end()
                       .append(server_message(""))
                       .success());
    fetch_option(session, output);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(output[0].bytes(), "abcd");
    // The callback's length is a uint16_t, so the text of 70000 bytes arrives cut to 65535.
    EXPECT_THAT(server_messages,
                ElementsAre("3 70000 first", "3 70000 " + longer, "3 70000 " + too_long.substr(0, 65535), "3 70000 "));
}

TEST(Packets, AReplyMayComeInLongFormPacketsWithLivenessBetween) {
    Session session;
    session.on_request([](Conversation& server, const Incoming&) {
        // Packets of type 0F have an 8-byte header that counts towards their size: 8 + 8 = 16, or
        // 00 10, and 8 + 4 = 12, or 00 0C. The 4-byte packet 1A between them adds nothing to the
        // reply, and the 01 in the second byte marks the last packet.
        server.send_raw(
            hex("0F 00 00 10 AA BB CC DD 01 00 05 2C 00 00 00 00  1A 00 00 04  0F 01 00 0C AA BB CC DD 01 42 01 00"));
    });
    EXPECT_EQ(session.execute("x"), 0);
    session.expect_in_step();
}

TEST(Packets, AMalformedOneEndsTheConnection) {
    // In the third packet the length FB promises 251 bytes, but just one follows before the packet
    // ends.
    for (const char* packet : {"10 05 00 08 00 00 00 00", "0F 20 00 04", "18 01 00 06 FB 42"}) {
        SCOPED_TRACE(packet);
        Session session;
        session.on_request([packet](Conversation& server, const Incoming&) { server.send_raw(hex(packet)); });
        session.execute("x");
        EXPECT_EQ(session.outcome(), "-308 40W07");
        session.expect_disconnected();
    }
}

TEST(Compression, BeginsAtTheThresholdAndStartsAnewAfterACancel) {
    Session session{[](Terms& terms) {
        terms.flags = Terms::compression;
        terms.compression_threshold = 0;
    }};
    // 4 header bytes, 2 + 109 for the item and 4 for the two ends make 119, or 00 77, and the
    // packet goes out uncompressed even with a threshold of zero. One more byte of text makes 120,
    // and the second header byte gains the bit 40.
    EXPECT_THAT(to_hex(sent_for(session, std::string(109, 'x')).packets.at(0)), StartsWith("18 01 00 77"));
    const std::string text(110, 'x');
    // The second round shows that both sides still agree once something has been compressed
    // before.
    for (int round = 0; round < 2; ++round) {
        const Incoming sent = sent_for(session, text);
        EXPECT_THAT(to_hex(sent.packets.at(0)), StartsWith("18 41"));
        EXPECT_EQ(sent.bytes, immediate(text).bytes());
    }

    // The cancel has to come from the handler, because the test's own thread is blocked in execute
    // at that moment. That wait also keeps the captured references valid.
    session.on_request([&](Conversation& server, const Incoming&) {
        EXPECT_EQ(db_cancel_request(session), 1);
        server.acknowledge_cancel();
    });
    session.execute(text);
    EXPECT_EQ(session.outcome(), "-299 57014");

    const Incoming sent = sent_for(session, text);
    // Each byte takes three characters in the hex text, so position 12 is the first byte after the
    // 4-byte header.
    EXPECT_EQ(to_hex(sent.packets.at(0)).substr(12, 5), "48 C7");
    EXPECT_EQ(sent.bytes, immediate(text).bytes());
}

}  // namespace
}  // namespace qv::test

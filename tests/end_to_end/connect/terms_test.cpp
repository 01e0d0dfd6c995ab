#include <future>

#include "connect_fixture.h"

namespace qv::test {
namespace {

class ConnectTerms : public ConnectFixture {
protected:
    // The AppConnect packet of a connect with these parameters.
    Incoming proposal(const std::string& more) {
        auto sent = std::make_shared<std::promise<Incoming>>();
        peer.serve([sent](Conversation& server) {
            sent->set_value(server.accept_terms([](Terms& terms) { terms.status = 5; }));
        });
        EXPECT_EQ(connect(more), -838) << more;
        return sent->get_future().get();
    }

    // In the record, which follows its length byte.
    static ByteString field(const Incoming& packet, size_t offset, size_t size) {
        if (packet.bytes.size() <= offset + size) return {};
        const auto start = packet.bytes.begin() + static_cast<ptrdiff_t>(offset) + 1;
        return {start, start + static_cast<ptrdiff_t>(size)};
    }

    // Charset label, charset name, language and its continuation.
    std::string proposed_locale(const std::string& more = "") {
        const Incoming packet = proposal(more);
        std::string names;
        for (const auto& [offset, size] : {std::pair{44U, 31U}, {127U, 51U}, {75U, 31U}, {106U, 21U}}) {
            const ByteString bytes = field(packet, offset, size);
            names.append(bytes.begin(), std::ranges::find(bytes, 0)).append("|");
        }
        return names;
    }

    // The locale is detected when the library starts.
    void restart_with(const std::string& charset, const std::string& language) {
        db_fini(client);
        set_environment("TWCHARSET", charset);
        set_environment("TWLANG", language);
        db_init(client);
    }
};

TEST_F(ConnectTerms, TheRecordCarriesTheParameters) {
    const Incoming chosen = proposal("LTO=10;CBSIZE=4k;COMP=yes;CS=LOCAL");
    ASSERT_EQ(chosen.packets.size(), 1U);
    EXPECT_THAT(to_hex(chosen.packets[0]), testing::StartsWith(to_hex(hex("19 21 00 B7"))));
    EXPECT_EQ(field(chosen, 0, 44), hex("B2 00 02 00 02 00 0A 00 1E 00 00 00 0000000000000000"
                                        "0A 00 00 10 06 00 00 00 78 00 FF FF B8 0A 00 000000000000000000"));

    const Incoming defaults = proposal("");
    EXPECT_EQ(field(defaults, 8, 4), hex("FF FF 00 00"));
    EXPECT_EQ(field(defaults, 22, 6), hex("B4 05 03 00 00 00"));

    const Incoming others = proposal("LTO=0;ENC=simple;COMP=no;DTASK=yes;COMPTH=1k;IDLE=7");
    EXPECT_EQ(field(others, 8, 4), hex("00 00 01 00"));
    EXPECT_EQ(field(others, 24, 8), hex("09 00 00 00 00 04 07 00"));
}

TEST_F(ConnectTerms, CharsetAndLanguageComeFromTheParametersOrTheLocale) {
    const std::string thirty(30, 'a');
    const std::string twenty(20, 'b');
    EXPECT_EQ(proposed_locale("CS=Local;LANG=LOCAL"), "cp1252|windows-1252|us_english||");
    EXPECT_EQ(proposed_locale("CS=" + thirty + twenty + "c;LANG=" + thirty + twenty + "c"),
              thirty + "|" + thirty + twenty + "|" + thirty + "|" + twenty + "|");
    restart_with("GB18030", "fr");
    EXPECT_EQ(proposed_locale(), "cp936|GB18030|french||");
}

TEST_F(ConnectTerms, TheSystemsLocaleIsProposedUnlessTheEnvironmentOverridesIt) {
    if (!in_locale("ru_RU.UTF-8")) return;
    restart_with("", "");
    EXPECT_EQ(proposed_locale(), "cp1251|windows-1251|russian||");
    restart_with("nosuch", "nosuch");
    EXPECT_EQ(proposed_locale(), "cp1252|windows-1252|us_english||");
}

struct Verdict {
    std::string parameters;
    Conversation::AdjustTerms adjust;
    int32_t sqlcode;
    std::string arguments = {};
};

Conversation::AdjustTerms answer(uint8_t status, uint16_t minor = 10, const std::string& language = "english") {
    return [=](Terms& terms) {
        terms.status = status;
        terms.protocol_minor = minor;
        terms.charset_label = "old";
        terms.charset = "new";
        terms.language = language;
    };
}

Conversation::AdjustTerms encrypt(Terms::encryption_type type, uint16_t minor = 10) {
    return [=](Terms& terms) {
        terms.encryption = type;
        terms.protocol_minor = minor;
    };
}

TEST_F(ConnectTerms, ARefusalEndsTheConnectBeforeTheLogin) {
    const std::string other_encryption = as_argument(message_text(9566));
    const Verdict cases[] = {
        {"", answer(1), -88},
        {"CS=LOCAL", answer(2), -869, "cp1252"},
        {"", answer(3), -832, as_argument(message_text(9499))},
        {"", [](Terms& terms) { terms.echo = 1; }, -832, as_argument(message_text(9499))},
        {"ENC=simple", encrypt(Terms::no_encryption), -832, other_encryption},
        {"ENC=tls", encrypt(Terms::simple), -832, other_encryption},
        {"", encrypt(Terms::rsa_tls), -832, other_encryption},
        {"ENC=tls", encrypt(Terms::rsa_tls, 5), -832, other_encryption},
    };
    for (const auto& [parameters, adjust, sqlcode, arguments] : cases) {
        peer.serve([adjust = adjust](Conversation& server) {
            server.accept_terms(adjust);
            expect_hang_up(server);
        });
        EXPECT_EQ(connect(parameters), sqlcode) << parameters;
        if (!arguments.empty()) {
            EXPECT_EQ(client.arguments(), arguments) << parameters;
        }
    }
    EXPECT_EQ(connect("ENC=all"), -832);
    EXPECT_EQ(client.arguments(), message_text(14827, {"all"}));
}

TEST_F(ConnectTerms, AnotherCharsetOrLanguageIsOnlyAWarning) {
    const Verdict cases[] = {
        {"", answer(0, 10, "EN"), 0},
        {"", answer(4), 0},
        {"", answer(2), 115, "cp1252|new"},
        {"", answer(2, 9), 115, "cp1252|old"},
        {"", answer(0, 10, "german"), 116, "us_english|german"},
        {"LANG=nosuch", answer(0, 10, "nosuch"), 116, "nosuch|nosuch"},
        {"", answer(2, 10, "de"), 117, "cp1252|us_english|de|us_english|de"},
        // A record of this version has no language field.
        {"CS=x", answer(2, 1), 114, "x|database character set|us_english|"},
        {"CS=Unspecified", answer(2, 1), 116, "us_english|"},
    };
    for (const auto& [parameters, adjust, sqlcode, arguments] : cases) {
        serve_login(adjust);
        EXPECT_EQ(db_string_connect(client, (peer.connection_string() + ";" + parameters).c_str()), 1);
        EXPECT_EQ(client.code(), sqlcode) << arguments;
        if (sqlcode != 0) {
            EXPECT_EQ(client.arguments(), arguments);
        }
        db_string_disconnect(client, "");
    }
}

// A German language library, in which every SQLCODE has this one text.
void write_german_library(const std::wstring& text) {
    constexpr WORD texts_per_block = 16;
    constexpr WORD first_sqlcode_message = 2000;
    constexpr WORD end_of_sqlcode_messages = 2200;
    std::wstring block;
    for (WORD i = 0; i < texts_per_block; ++i) block += static_cast<wchar_t>(text.size()) + text;

    ASSERT_TRUE(CopyFileA(build_path("bin\\qvlgen10.dll").c_str(), "qvlgde10.dll", TRUE));
    const HANDLE update = BeginUpdateResourceA("qvlgde10.dll", TRUE);
    for (WORD number = first_sqlcode_message; number < end_of_sqlcode_messages; number += texts_per_block) {
        ASSERT_TRUE(UpdateResourceA(update, RT_STRING, MAKEINTRESOURCEA(number / texts_per_block + 1), LANG_NEUTRAL,
                                    block.data(), static_cast<DWORD>(block.size() * sizeof(wchar_t))));
    }
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
}

TEST_F(ConnectTerms, TheConnectionsMessagesAreInTheServersCharset) {
    write_german_library(L"\u00E9\u20AC\u0416");
    restart_with("windows-1252", "german");
    client.execute("not connected");
    EXPECT_EQ(client.message(), "\xE9\x80?");

    peer.serve([](Conversation& server) {
        server.accept_login([](Terms& terms) { terms.charset = "UTF-8"; });
        EXPECT_EQ(server.expect_request(request::execute_immediate).front().data, "\xE9");
        server.answer(Items{}.end().number(tag::cursor_id, 0U).status({-157, "53018"}));
    });
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(client.execute("\xE9"), -157);
    EXPECT_EQ(client.message(), "\xC3\xA9\xE2\x82\xAC\xD0\x96");
}

TEST_F(ConnectTerms, RequestsAreScrambledAndCompressedAsAgreed) {
    const struct {
        std::string parameters;
        Conversation::AdjustTerms adjust;
        uint8_t packet_flags;
    } cases[] = {
        {"", {}, packet_bit::last},
        {"ENC=simple", {}, packet_bit::last | packet_bit::scrambled},
        {"", encrypt(Terms::simple), packet_bit::last | packet_bit::scrambled},
        {"ENC=simple", encrypt(Terms::no_encryption, 5), packet_bit::last},
        {"COMP=yes;ENC=simple", {}, packet_bit::last | packet_bit::scrambled | packet_bit::deflated},
    };
    const std::string statement(200, 's');
    for (const auto& row : cases) {
        peer.serve([row, statement](Conversation& server) {
            server.accept_login(row.adjust);
            const Incoming request = server.receive();
            EXPECT_EQ(request.items().at(0).data, statement);
            EXPECT_EQ(request.packets.at(0).at(1), row.packet_flags) << row.parameters;
            server.answer(Items{}.end().number(tag::cursor_id, 0U).success());
        });
        ASSERT_EQ(connect(row.parameters), 0);
        EXPECT_EQ(client.execute(statement), 0);
    }
}

TEST_F(ConnectTerms, RepliesAreReadHoweverTheyAreCutOrJoined) {
    const ByteString login_reply = hex("18 01 00 0E 05 85 07 00 00 00 01 42 01 00");
    const auto serve_through = [&](const std::function<void(Conversation&, ByteString)>& send) {
        peer.serve([=](Conversation& server) {
            send(server, encode_packet(Terms::decode(server.receive(Incoming::app_connect).bytes).granted().encode()));
            server.expect_request(request::login);
            send(server, login_reply);
        });
    };
    serve_through([](Conversation& server, const ByteString& bytes) {
        for (const uint8_t byte : bytes) server.send_raw({byte});
    });
    EXPECT_EQ(connect(), 0);

    serve_through([](Conversation& server, ByteString bytes) {
        std::ranges::copy(hex("1A 00 00 04"), std::back_inserter(bytes));
        server.send_raw(bytes);
    });
    EXPECT_EQ(connect(), 0);
}

TEST_F(ConnectTerms, MalformedPacketsFailTheConnect) {
    peer.serve([](Conversation& server) {
        server.receive(Incoming::app_connect);
        server.send_raw(hex("18 01 00 04"));
    });
    EXPECT_EQ(connect(), -832);

    for (const char* header : {"18 00 FF FF", "18 00 00 00"}) {
        peer.serve([header](Conversation& server) {
            ByteString bytes =
                encode_packet(Terms::decode(server.receive(Incoming::app_connect).bytes).granted().encode());
            std::ranges::copy(hex(header), std::back_inserter(bytes));
            server.send_raw(bytes);
            while (server.channel().receive().kind != Incoming::closed) continue;
        });
        EXPECT_LT(connect(), 0) << header;
    }
}

TEST_F(ConnectTerms, TheAgreedPacketSizeBoundsWhatTheServerMaySend) {
    for (const uint16_t packet_size : {4000, 1460}) {
        peer.serve([packet_size](Conversation& server) {
            server.accept_terms([packet_size](Terms& terms) { terms.packet_size = packet_size; });
            server.expect_request(request::login);
            server.send_raw(encode_packet({.kind = packet_kind::liveness, .body = ByteString(2996)}));
            server.answer(Items{}.number(tag::connection_number, 1U).success());
        });
        EXPECT_EQ(connect() == 0, packet_size == 4000) << client.outcome();
    }
}

}  // namespace
}  // namespace qv::test

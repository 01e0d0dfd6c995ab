// Writes the seeds of the targets whose input is the server's bytes into the corpus folder, as the test peers' own
// encoder sends them: for reply_stream one whole conversation per file under several terms, for app_connect the
// replies that grant those terms, for discovery a server's answers. Run it again when a conversation changes.
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/reply_stream_header.h"
#include "support/wire/channel.h"
#include "support/wire/discovery.h"

namespace {

using namespace qv;
using namespace qv::test;

// Keeps the first packet, the answer to the AppConnect request, apart from the rest: reply_stream makes that answer
// itself.
class Recorder final : public Link {
public:
    Recorder(ByteString& app_connect, ByteString& rest) : app_connect_{app_connect}, rest_{rest} {}
    bool send(const ByteString& packet) override {
        ByteString& bytes = app_connect_.empty() ? app_connect_ : rest_;
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        return true;
    }
    std::optional<ByteString> receive() override { return std::nullopt; }
    void close() override {}

private:
    ByteString& app_connect_;
    ByteString& rest_;
};

void write_file(const std::string& path, const ByteString& bytes) {
    std::ofstream out{path, std::ios::binary};
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr uint32_t statement_id = 7;
constexpr uint32_t cursor_id = 9;

Items row(int32_t number, std::string_view text, std::string_view long_text) {
    return Items{}
        .number(value_tag::int32, number)
        .item(value_tag::string, text)
        .item(value_tag::long_text, long_text)
        .end_row();
}

// Prepare and describe, open, three fetches of a row each, of which the third meets the end, and close. An odd first
// byte of the shape asks for the input description too.
std::vector<Items> conversation(bool with_input) {
    const Items columns = Items{}
                              .number(type_tag::int32, uint16_t{0})
                              .item(tag::text, "n")
                              .number(type_tag::string, 30U, uint16_t{0})
                              .item(tag::text, "s")
                              .number(type_tag::long_text, 0U, uint16_t{0})
                              .item(tag::text, "l");
    return {
        Items{}
            .number(tag::statement_details, uint16_t{0}, uint16_t{0})
            .number(tag::statement_id, statement_id)
            .success()
            .append(columns)
            .end()
            .success()
            .append(with_input ? Items{}.number(type_tag::int32, uint16_t{0}).item(tag::text, "i").end().success()
                               : Items{}),
        Items{}.number(tag::cursor_id, cursor_id).success({{slot::columns, 3}, {slot::open_flags, 0}}),
        row(1, "one", std::string(400, 'x')).end().success(),
        row(2, "two", "short").end().success(),
        Items{}.end().status(row_not_found),
        Items{}.success(),
    };
}

struct Seed {
    const char* name;
    uint8_t packet_size;  // an index, as the target reads it
    bool compression;
    uint16_t piece_size;
    uint8_t shape_fill;
};

void write_seed(const std::string& corpus, const Seed& seed) {
    ByteString app_connect;
    ByteString stream;
    Terms terms;
    constexpr uint16_t sizes[] = {1460, 512, 1460, 4096};
    terms.packet_size = sizes[seed.packet_size];
    if (seed.compression) terms.flags |= Terms::compression;
    {
        Channel channel{std::make_unique<Recorder>(app_connect, stream)};
        channel.agree(terms);
        for (const Items& reply : conversation((seed.shape_fill & 1) != 0)) channel.send(reply);
    }
    const ReplyStreamHeader header{.packet_size = seed.packet_size,
                                   .flags = seed.compression ? ReplyStreamHeader::compression : uint8_t{0},
                                   .piece_size = seed.piece_size};
    constexpr uint8_t shape_size = 16;
    write_file(corpus + "/app_connect/" + seed.name, app_connect);
    std::ofstream out{corpus + "/reply_stream/" + seed.name, std::ios::binary};
    const uint8_t fixed[] = {3,
                             header.packet_size,
                             header.flags,
                             0,
                             0,
                             static_cast<uint8_t>(header.piece_size),
                             static_cast<uint8_t>(header.piece_size >> 8),
                             shape_size};
    out.write(reinterpret_cast<const char*>(fixed), sizeof fixed);
    out.write(std::string(shape_size, static_cast<char>(seed.shape_fill)).data(), shape_size);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS\n");
        return 2;
    }
    constexpr Seed seeds[] = {
        {"plain", 2, false, 4096, 0x54},
        {"plain_in_pieces", 1, false, 7, 0xA2},
        {"compressed", 3, true, 4096, 0x3C},
        {"with_input", 0, false, 300, 0x55},
    };
    const std::string corpus = argv[1];
    for (const Seed& seed : seeds) write_seed(corpus, seed);

    const Announcement server{.name = "demo", .port = 2638, .database = "sales", .address = "192.0.2.1"};
    // The discovery target reads its three choices from the end: kind, form and header.
    const auto with_choices = [](ByteString datagram, std::initializer_list<uint8_t> choices) {
        datagram.insert(datagram.end(), choices);
        return datagram;
    };
    write_file(corpus + "/discovery/search_reply", with_choices(search_reply(server), {0, 0, 0}));
    write_file(corpus + "/discovery/listing_reply", with_choices(listing_reply(server), {0, 0, 0}));
    return 0;
}

#include "support/wire/terms.h"

namespace qv::test {
namespace {

constexpr size_t full_record_size = 178;

size_t record_size(uint16_t protocol_minor) {
    if (protocol_minor >= 10) return full_record_size;
    return protocol_minor >= 2 ? 106 : 75;
}

// The layout, once for both directions.
template <class SomeTerms, class Number, class Text>
void visit_fields(SomeTerms& terms, Number number, Text text) {
    number(2, terms.protocol_major);
    number(3, terms.status);
    number(6, terms.version_major);
    number(7, terms.version_minor);
    number(8, terms.liveness_seconds);
    number(10, terms.encryption);
    number(12, terms.echo);
    number(20, terms.protocol_minor);
    number(22, terms.packet_size);
    number(24, terms.flags);
    number(28, terms.compression_threshold);
    number(32, terms.build);
    number(34, terms.version_third);
    text(44, 30, terms.charset_label);
    text(75, 30, terms.language);
    text(127, 50, terms.charset);
}

}  // namespace

Terms Terms::decode(const ByteString& body) {
    std::string record{body.begin() + (body.empty() ? 0 : 1), body.end()};
    record.resize(full_record_size);
    Terms terms;
    visit_fields(
        terms, [&]<class Number>(size_t at, Number& field) { field = unpacked<Number>(record, at); },
        [&](size_t at, size_t room, std::string& field) { field = record.substr(at, room).c_str(); });
    return terms;
}

Packet Terms::encode() const {
    const size_t size = record_size(protocol_minor);
    std::string record = packed(static_cast<uint16_t>(size));
    record.resize(full_record_size);
    visit_fields(
        *this, [&](size_t at, auto field) { packed(field).copy(&record[at], sizeof field); },
        [&](size_t at, size_t room, const std::string& field) { field.copy(&record[at], room); });
    record = static_cast<char>(size) + record.substr(0, size);
    return {packet_kind::app_connect, packet_bit::last | packet_bit::scrambled, {record.begin(), record.end()}};
}

Terms Terms::granted() const {
    Terms answer = *this;
    answer.liveness_seconds = std::max<int16_t>(liveness_seconds, 0);
    answer.flags = flags & compression;
    return answer;
}

}  // namespace qv::test

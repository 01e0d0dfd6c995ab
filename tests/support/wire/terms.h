// The AppConnect record, in which a client proposes the terms of a connection and the server states them.
#pragma once

#include <cstdint>
#include <string>

#include "support/wire/packet.h"

namespace qv::test {

struct Terms {
    enum flag : uint32_t { default_packet_size = 1, compression_allowed = 2, compression = 4 };
    enum encryption_type : uint16_t { no_encryption, simple, ecc_tls, rsa_tls, rsa_tls_fips };

    uint8_t protocol_major = 2;
    uint16_t protocol_minor = 10;  // it also decides the record's size
    uint8_t status = 0;
    uint8_t version_major = 10;
    uint8_t version_minor = 0;
    uint8_t version_third = 0;
    uint16_t build = 2744;
    int16_t liveness_seconds = 0;
    uint16_t encryption = no_encryption;
    uint64_t echo = 0;
    uint16_t packet_size = 1460;
    uint32_t flags = 0;
    uint16_t compression_threshold = 0;
    std::string charset_label;
    std::string charset;
    std::string language;

    // From and to the packet's body, which is the record behind its length byte.
    static Terms decode(const ByteString& body);
    [[nodiscard]] Packet encode() const;

    // The answer of a server that grants all that this proposal asks for.
    [[nodiscard]] Terms granted() const;
};

}  // namespace qv::test

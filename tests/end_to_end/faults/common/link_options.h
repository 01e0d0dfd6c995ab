// The ways in which a link may carry the routine's packets.
#pragma once

#include <ostream>

namespace qv::test {

struct LinkOptions {
    const char* name;
    const char* parameters;

    friend void PrintTo(const LinkOptions& options, std::ostream* out) { *out << options.name; }
};

// Compression from a small threshold on, so that most packets are deflated, and scrambled too.
inline constexpr LinkOptions link_options[] = {
    {"Plain", ""},
    {"CompressedAndScrambled", "COMP=yes;COMPTH=100;ENC=simple"},
};

}  // namespace qv::test

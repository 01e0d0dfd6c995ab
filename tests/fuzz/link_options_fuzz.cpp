// The parameters of a link, as in TCPIP(Host=a,b;ServerPort=5000-5002): through the tables of the real ports, and
// through one that has an option of every kind.
#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "streams/memory_transport.h"
#include "streams/transport/link_options.h"
#include "streams/transport/spx/options.h"
#include "streams/transport/tcp/options.h"

// Feeds one input to three parses in turn: the two real port parsers, whose results are dropped,
// then a local table whose parsed options are read back. No result is compared with an expected
// one, so a run shows only whether the calls themselves go wrong.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    // Borrows the input without copying it; the length comes from size, as the bytes may contain
    // zeros and have no terminator.
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    test::MemoryNetwork controller;
    const PortLog log{.logger = {controller}, .client = nullptr};
    std::ignore = tcp_parse_link_params(text, log);
    std::ignore = spx_parse_link_params(text, log);

    // Built anew on each call, so that no option keeps a value from an earlier input.
    std::array table{
        LinkOption{"Boolean", "b", link_option_kind::boolean},
        LinkOption{"Byte", "u8", link_option_kind::u8},
        LinkOption{"Short", "u16", link_option_kind::u16},
        LinkOption{"Ports", "p", link_option_kind::port_list},
        LinkOption{"Long", "u32", link_option_kind::u32},
        LinkOption{"Ipx", "x", link_option_kind::ipx_address_list},
        LinkOption{"Text", "t", link_option_kind::text},
        LinkOption{"Texts", "tl", link_option_kind::text_list},
        LinkOption{"Whole", "w", link_option_kind::whole_text},
        LinkOption{"Size", "s", link_option_kind::size},
    };
    // A failed parse ends the run after its error is reported, so the loop below sees only tables
    // that parsed in full.
    if (const std::optional<LinkOptionError> error = link_opts_parse(text, table)) {
        std::ignore = link_opts_report_error(*error);
        return 0;
    }
    // Every option goes through all three readers whatever its kind, so they also meet kinds such
    // as port_list.
    for (const LinkOption& option : table) {
        std::ignore = link_opt_is_true(option);
        std::ignore = link_opt_is_false(option);
        std::ignore = link_opt_broadcast_mode(option, log);
    }
    return 0;
}

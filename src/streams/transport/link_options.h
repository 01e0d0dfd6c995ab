// The parameters of a link, as in TCPIP(Host=a,b;ServerPort=5000-5002). A port describes the options that it
// understands in a table, and the parser fills in the table's values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "streams/protocol.h"
#include "streams/transport/ipx_address.h"
#include "streams/transport/port_log.h"

namespace qv {

// Only the lists may be given several values, or more than once. A whole text given again replaces the earlier one.
enum class link_option_kind : uint8_t {
    boolean,
    u8,
    u16,
    port_list,  // numbers and ranges n-m
    u32,
    ipx_address_list,
    text,
    text_list,
    whole_text,  // commas included
    size,        // a u32 that may end in k, m or g
};

struct LinkOption {
    std::string_view long_name;
    std::string_view short_name;
    link_option_kind kind;

    // The kind decides which of these receives the value; all are empty while the option is not given.
    std::optional<uint32_t> number = {};
    std::vector<uint16_t> ports = {};
    std::vector<IpxAddress> ipx_addresses = {};
    std::vector<std::string> texts = {};
};

enum class link_option_fault : uint8_t { repeated, bad_value, no_value, unknown_name };

struct LinkOptionError {
    link_option_fault fault;

    // The option's long name, or the beginning of an item that names no option.
    std::string subject;
};

// Stops at the first error; the options before it keep their values.
[[nodiscard]] std::optional<LinkOptionError> link_opts_parse(std::string_view text, std::span<LinkOption> table);

// The message for the error, with a line feed.
[[nodiscard]] std::string link_opts_report_error(const LinkOptionError& error);

// Parses, and tells the log what is wrong with the parameters of that protocol. False on an error.
[[nodiscard]] bool link_opts_parse_logged(std::string_view text, std::span<LinkOption> table, link_protocol protocol,
                                          const PortLog& log);

// Tells the log of a value that parsed but that the port cannot use.
void link_opt_log_bad_value(const LinkOption& option, const PortLog& log);

// For a boolean, or a text or text list that begins with a boolean word. An absent option is neither.
[[nodiscard]] bool link_opt_is_true(const LinkOption& option);
[[nodiscard]] bool link_opt_is_false(const LinkOption& option);

// How far a port may go to find a server.
enum class broadcast_mode : uint8_t {
    all,
    direct,  // datagrams to the named hosts only
    none,    // no datagrams, only connections to the named hosts
};

// The meaning of a DoBroadcast option. Nothing, after telling the log, for a word that has none.
[[nodiscard]] std::optional<broadcast_mode> link_opt_broadcast_mode(const LinkOption& option, const PortLog& log);

// The Timeout option's value when it is not given.
inline constexpr uint32_t default_link_timeout_seconds = 5;

}  // namespace qv

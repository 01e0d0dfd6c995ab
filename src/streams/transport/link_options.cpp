#include "streams/transport/link_options.h"

#include <algorithm>
#include <utility>

#include "streams/transport/option_scan.h"
#include "utils/message_ids.h"
#include "utils/strings.h"
#include "utils/value_words.h"

namespace qv {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr size_t max_subject_length = 15;

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> items;
    for (size_t end = text.find(separator); end != npos; end = text.find(separator)) {
        items.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    items.push_back(text);
    return items;
}

bool is_all_blank(std::string_view text) {
    return trim_leading_blanks(text).empty();
}

std::optional<uint32_t> parse_number(std::string_view text, uint32_t max) {
    const std::optional<uint32_t> number = take_number(text, max);
    return is_all_blank(text) ? number : std::nullopt;
}

std::optional<uint32_t> parse_size(std::string_view text) {
    const std::optional<uint32_t> number = take_number(text, UINT32_MAX);
    const std::optional<size_t> suffix_shift = text.empty() ? std::nullopt : size_suffix_shift(text.front());
    if (suffix_shift) text.remove_prefix(1);
    const size_t shift = suffix_shift.value_or(0);
    if (!number || *number > UINT32_MAX >> shift || !is_all_blank(text)) return std::nullopt;
    return *number << shift;
}

bool append_ports(std::string_view text, std::vector<uint16_t>& ports) {
    const std::optional<uint32_t> first = take_number(text, UINT16_MAX);
    const std::optional<uint32_t> last = take_char(text, '-') ? take_number(text, UINT16_MAX) : first;
    if (!first || !last || *last < *first || !text.empty()) return false;
    for (uint32_t port = *first; port <= *last; ++port) ports.push_back(static_cast<uint16_t>(port));
    return true;
}

bool append_ipx_address(std::string_view text, std::vector<IpxAddress>& addresses) {
    const std::optional<IpxAddress> address = ipx_addr_parse(text);
    if (address) addresses.push_back(*address);
    return address.has_value();
}

// False when the text does not fit the option's kind.
bool store_value(std::string_view text, LinkOption& option) {
    switch (option.kind) {
        case link_option_kind::boolean: option.number = bool_word_parse(trim_blanks(text)); break;
        case link_option_kind::u8: option.number = parse_number(text, UINT8_MAX); break;
        case link_option_kind::u16: option.number = parse_number(text, UINT16_MAX); break;
        case link_option_kind::u32: option.number = parse_number(text, UINT32_MAX); break;
        case link_option_kind::size: option.number = parse_size(text); break;
        case link_option_kind::port_list: return append_ports(text, option.ports);
        case link_option_kind::ipx_address_list: return append_ipx_address(text, option.ipx_addresses);
        case link_option_kind::whole_text: option.texts.clear(); [[fallthrough]];
        case link_option_kind::text:
        case link_option_kind::text_list: option.texts.emplace_back(trim_leading_blanks(text)); return true;
    }
    return option.number.has_value();
}

bool takes_one_value_once(link_option_kind kind) {
    return kind != link_option_kind::port_list && kind != link_option_kind::ipx_address_list &&
           kind != link_option_kind::text_list && kind != link_option_kind::whole_text;
}

std::optional<link_option_fault> link_opt_parse_value(std::string_view text, LinkOption& option) {
    const std::vector<std::string_view> values =
        option.kind == link_option_kind::whole_text ? std::vector{text} : split(text, ',');
    const bool given_before = option.number || !option.texts.empty();
    if (takes_one_value_once(option.kind) && (given_before || values.size() > 1)) return link_option_fault::repeated;

    for (const std::string_view value : values) {
        if (!store_value(value, option)) return link_option_fault::bad_value;
    }
    return std::nullopt;
}

LinkOption* find_option(std::span<LinkOption> table, std::string_view name) {
    const auto found = std::ranges::find_if(table, [name](const LinkOption& option) {
        return ascii_equal_ignoring_case(option.long_name, name) ||
               (!option.short_name.empty() && ascii_equal_ignoring_case(option.short_name, name));
    });
    return found != table.end() ? &*found : nullptr;
}

LinkOptionError error_about_item(link_option_fault fault, std::string_view item) {
    return {fault, std::string{item.substr(0, max_subject_length)}};
}

std::optional<LinkOptionError> parse_item(std::string_view item, std::span<LinkOption> table) {
    size_t sign = item.find('=');
    if (sign == npos) sign = item.find('#');
    if (sign == npos) return error_about_item(link_option_fault::no_value, trim_leading_blanks(item));

    const std::string_view name = trim_trailing_blanks(item.substr(0, sign));
    LinkOption* option = find_option(table, trim_leading_blanks(name));
    if (option == nullptr) return error_about_item(link_option_fault::unknown_name, name);

    const std::optional<link_option_fault> fault = link_opt_parse_value(item.substr(sign + 1), *option);
    if (!fault) return std::nullopt;
    return LinkOptionError{*fault, std::string{option->long_name}};
}

msg message_for(link_option_fault fault) {
    switch (fault) {
        case link_option_fault::repeated: return msg::link_option_repeated;
        case link_option_fault::no_value: return msg::link_option_without_value;
        case link_option_fault::unknown_name: return msg::link_option_unknown;
        case link_option_fault::bad_value: break;
    }
    return msg::link_option_bad_value;
}

std::optional<bool> truth_of(const LinkOption& option) {
    if (option.kind == link_option_kind::boolean && option.number) return *option.number != 0;
    if (option.kind == link_option_kind::whole_text || option.texts.empty()) return std::nullopt;
    return bool_word_parse(option.texts.front());
}

}  // namespace

std::optional<LinkOptionError> link_opts_parse(std::string_view text, std::span<LinkOption> table) {
    for (const std::string_view item : split(text, ';')) {
        if (is_all_blank(item)) continue;
        if (std::optional<LinkOptionError> error = parse_item(item, table)) return error;
    }
    return std::nullopt;
}

std::string link_opts_report_error(const LinkOptionError& error) {
    return strm_msg_text(message_for(error.fault), error.subject) + '\n';
}

bool link_opts_parse_logged(std::string_view text, std::span<LinkOption> table, link_protocol protocol,
                            const PortLog& log) {
    const std::optional<LinkOptionError> error = link_opts_parse(text, table);
    if (!error) return true;
    log.record(msg::link_options_unreadable, strm_protocol_name(protocol));
    log.record_text(link_opts_report_error(*error));
    return false;
}

void link_opt_log_bad_value(const LinkOption& option, const PortLog& log) {
    log.record_text(link_opts_report_error({link_option_fault::bad_value, std::string{option.long_name}}));
}

bool link_opt_is_true(const LinkOption& option) {
    return truth_of(option).value_or(false);
}

bool link_opt_is_false(const LinkOption& option) {
    return !truth_of(option).value_or(true);
}

std::optional<broadcast_mode> link_opt_broadcast_mode(const LinkOption& option, const PortLog& log) {
    static constexpr std::pair<std::string_view, broadcast_mode> words[] = {
        {"ALL", broadcast_mode::all},   {"YES", broadcast_mode::all},   {"DIRECT", broadcast_mode::direct},
        {"NO", broadcast_mode::direct}, {"NONE", broadcast_mode::none},
    };
    if (option.texts.empty()) return broadcast_mode::all;
    for (const auto& [word, mode] : words) {
        if (ascii_equal_ignoring_case(word, option.texts.front())) return mode;
    }
    log.record(msg::link_option_bad_value, option.long_name);
    link_opt_log_bad_value(option, log);
    return std::nullopt;
}

}  // namespace qv

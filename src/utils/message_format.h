// Fills the placeholders of a message text. Nothing here allocates.
//
// A placeholder is %1 to %9 with an optional token that says how its argument is written: !s! or !at! (or none) a
// text, !c! a character, !d! !ld! !lld! signed and !u! !lu! !llu! unsigned decimal, !4x! and !8x! hexadecimal. An
// argument that is missing or of the wrong kind shows as "???". Of a number that occurs more than once only the last
// is filled, and %% becomes % both in the text and in the arguments.
//
// Every form cuts the output to fit, terminates it unless it is empty, and returns its length.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "utils/message_arg.h"

namespace qv {

size_t msg_format(std::span<char> out, std::string_view text, MsgArgs arguments);

template <class... Args>
size_t msg_format_va(std::span<char> out, std::string_view text, const Args&... arguments) {
    return msg_format(out, text, std::array<MsgArg, sizeof...(Args)>{MsgArg{arguments}...});
}

// Each placeholder shows its string, whatever its token. A placeholder whose string is null shows "???", and so do
// all with a higher number.
size_t msg_format_argv(std::span<char> out, std::string_view text, std::span<const char* const> strings);

// The same for consecutive zero-terminated strings; the end of the block also ends the last of them.
size_t msg_format_block(std::span<char> out, std::string_view text, std::string_view block);

}  // namespace qv

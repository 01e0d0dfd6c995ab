// Passwords and keys among the connection parameters: decoding them, and keeping them out of logs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The password that an EncryptedPassword value stands for; nothing unless it is pairs of hexadecimal digits.
[[nodiscard]] std::optional<std::string> encrypted_password_decode(std::string_view text);

// Each gives its argument with asterisks in the place of what is secret in it.
[[nodiscard]] std::string mask_whole_value(std::string_view value);
[[nodiscard]] std::string mask_certificate_passwords(std::string_view options);
[[nodiscard]] std::string mask_server_switches(std::string_view switches);

}  // namespace qv

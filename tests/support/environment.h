// What a test finds around it. Each test has a process and an empty current directory of its own, so nothing here
// needs undoing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

using ByteString = std::vector<uint8_t>;

// "18 01 00 04" or "18010004".
ByteString hex(std::string_view digits);
std::string to_hex(const ByteString& bytes);

// Empty when the file is missing.
std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view content);

// An empty value removes the variable.
void set_environment(const std::string& name, const std::string& value);

// The Windows path of a file in the build directory: build_path("bin\\qvlib10.dll"). That folder is on PATH.
std::string build_path(const std::string& relative);

// Puts standins\<folder> at the front of PATH, where the library's searches find it.
void use_standin(const std::string& folder);

// Gives this process empty HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE keys that no other test sees.
void use_private_registry();

// A name that no test running beside this one has: the prefix, digits and the letter x.
std::string unique_name(const std::string& prefix);

// Runs a program and waits for it.
struct ProgramResult {
    uint32_t exit_code;
    std::string output;
};
ProgramResult run_program(const std::string& command_line);

// For tests that need another ANSI code page or system language ("ru_RU.UTF-8"). True in a process that has it;
// otherwise false, and the test is run once more in such a process when this one has ended. The default is code page
// 1252 with English.
[[nodiscard]] bool in_locale(const std::string& locale);

}  // namespace qv::test

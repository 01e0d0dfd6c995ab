/*
 * Gives tests their files, environment variables, registry, child programs and locale. Much of it
 * rests on two helpers: environment(), which reads an unset variable as an empty string, and
 * read_all(), which drains files and pipes alike. Values travel through the process environment,
 * so what set_environment() writes is what later lookups and child programs see. Changes to PATH
 * and the registry last until the process ends.
 */
#include "support/environment.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string read_all(FILE* file) {
    std::string content;
    char block[4096];
    while (const size_t count = std::fread(block, 1, sizeof block, file)) content.append(block, count);
    return content;
}

void override_key(HKEY predefined, const std::string& path) {
    HKEY key = nullptr;
    // A failure returns from here, because overriding with a null key would restore the default
    // mapping.
    ASSERT_EQ(RegCreateKeyExA(HKEY_USERS, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(predefined, key), ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace

ByteString hex(std::string_view digits) {
    ByteString bytes;
    std::string pair;
    for (const char digit : digits) {
        // Spaces are skipped wherever they stand, so "18 01" and "1801" both give the bytes 0x18
        // and 0x01. A lone last digit stays in `pair` and fails the check below.
        if (digit != ' ') pair += digit;
        if (pair.size() < 2) continue;
        bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
        pair.clear();
    }
    EXPECT_EQ(pair, "") << "an odd number of digits in " << digits;
    return bytes;
}

std::string to_hex(const ByteString& bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        // Room for a space, two digits and the terminator. Only the first byte goes without the
        // space: 0x18, 0x01 becomes "18 01".
        char pair[4];
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", byte);
        text += pair;
    }
    return text;
}

std::string read_file(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    std::string content = read_all(file);
    std::fclose(file);
    return content;
}

void write_file(const std::string& path, std::string_view content) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
    std::fclose(file);
}

void set_environment(const std::string& name, const std::string& value) {
    _putenv((name + "=" + value).c_str());
}

std::string build_path(const std::string& relative) {
    return environment("QV_BUILD_DIR") + "\\" + relative;
}

void use_standin(const std::string& folder) {
    // The old PATH follows the new folder, so a second call puts its folder ahead of the first
    // one's.
    set_environment("PATH", build_path("standins\\" + folder) + ";" + environment("PATH"));
}

void use_private_registry() {
    const std::string root = ".Default\\" + unique_name("test");
    // Both keys are created under HKEY_USERS, which is not overridden itself, so the first
    // override does not affect the second.
    override_key(HKEY_CURRENT_USER, root + "\\user");
    override_key(HKEY_LOCAL_MACHINE, root + "\\machine");
}

// Wine hands a process id out again soon, so the time tells its holders apart.
std::string unique_name(const std::string& prefix) {
    // Made once per process, so the same prefix gives the same name again: "test" in process 312
    // at tick 45678 is "test312x45678".
    static const std::string suffix = std::to_string(GetCurrentProcessId()) + "x" + std::to_string(GetTickCount());
    return prefix + suffix;
}

ProgramResult run_program(const std::string& command_line) {
    FILE* pipe = _popen(command_line.c_str(), "rb");
    if (pipe == nullptr) return {.exit_code = UINT32_MAX, .output = "cannot run " + command_line};
    // Read to the end before _pclose waits; a program that filled the pipe would otherwise never
    // exit.
    std::string output = read_all(pipe);
    return {.exit_code = static_cast<uint32_t>(_pclose(pipe)), .output = std::move(output)};
}

bool in_locale(const std::string& locale) {
    if (environment("LC_ALL") == locale) return true;
    const std::string requests = environment("QV_LOCALES_FILE");
    // The old content is read before write_file truncates the file, so requests add up, one locale
    // to a line.
    if (!requests.empty()) write_file(requests, read_file(requests) + locale + "\n");
    return false;
}

}  // namespace qv::test

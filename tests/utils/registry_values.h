// Puts values into the registry for the code under test to find. They are volatile, so none outlives the test run.
#pragma once

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace qv::test {

inline const std::string product_key = R"(Software\Brakken\Tarnwell\10.0)";

inline void set_registry_bytes(HKEY root, const std::string& path, const char* name, DWORD type,
                               const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

inline void set_registry_text(HKEY root, const std::string& path, const char* name, const std::string& text) {
    set_registry_bytes(root, path, name, REG_SZ, text + '\0');
}

}  // namespace qv::test

#pragma once

#include <string>
#include <vector>

namespace qv::test {

struct MessageBoxCall {
    std::string text;
    std::string caption;
};

// Records the message boxes of one loaded module in place of showing them, and prints them. One at a time.
class MessageBoxes {
public:
    // Null is the test program itself, with the layers linked into it; the DLL is "qvlib10.dll".
    explicit MessageBoxes(const char* module_name = nullptr);

    [[nodiscard]] std::vector<MessageBoxCall> shown() const;
};

// Points a module's import of `function` at the replacement, and returns what it pointed at.
void* replace_import(const char* module_name, const char* function, void* replacement);

}  // namespace qv::test

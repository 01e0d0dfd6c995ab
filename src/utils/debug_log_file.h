// A log file that all clients naming it share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/date_names.h"
#include "utils/list.h"
#include "utils/os/file.h"
#include "utils/os/lock.h"
#include "utils/ref.h"

namespace qv {

class DebugLogFile final : public RefCounted, public ListNode {
public:
    explicit DebugLogFile(std::string path) : path_{std::move(path)} {}

    [[nodiscard]] const std::string& path() const { return path_; }

    // Appends the text as one line behind the time and, unless it is 0, the connection number. A file that is not
    // open yet is opened first and gets a line with the date. False, with the reason in `errno`, when that fails.
    bool write_line(std::string_view text, uint32_t connection_number, const DateNameSet& names,
                    const Collation* collation);

private:
    void put(std::string_view text) const;

    const std::string path_;
    // Keeps each line whole, and the date line single.
    CriticalSection lock_;
    File file_;
};

}  // namespace qv

// Remembers through which protocol and address each server was last reached, since searching for one is slow.
#pragma once

#include <string>
#include <string_view>

#include "streams/protocol.h"
#include "utils/os/lock.h"
#include "utils/profile_file.h"

namespace qv {

struct CachedServer {
    link_protocol protocol = link_protocol::unknown;  // when there is no entry
    std::string address = {};
};

// Any thread may call. A file that cannot be used is a cache that remembers nothing.
class ServerCache {
public:
    explicit ServerCache(std::string_view file_name);

    [[nodiscard]] CachedServer lookup_server_cache(std::string_view server_name);

    // An empty address removes the entry.
    void update_server_cache(std::string_view server_name, const CachedServer& entry);

    [[nodiscard]] const std::string& file_name() const { return file_name_; }

private:
    const std::string file_name_;
    CriticalSection lock_;
    ProfileFile file_;
};

}  // namespace qv

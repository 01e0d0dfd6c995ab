// How the links of these tests end behind a reply, how the library learns of the bytes on them, and what the request
// after the end then gets.
#pragma once

#include <cstdint>
#include <string>

#include "support/environment.h"
#include "support/leaks.h"

namespace qv::test {

// What the library gives the request after a lost link, and after one that ended as a communication error.
inline constexpr const char* loss_outcome = "-308 40W07";
inline constexpr const char* communication_error_outcome = "-85 08W12";

enum class link_end : uint8_t { close, reset };

// How the TCP/IP connection learns that bytes have arrived.
enum class reading : uint8_t { overlapped, window_messages };

// The version of the socket library that the connection log names for each way.
inline const char* socket_version(reading way) {
    return way == reading::overlapped ? "2.2" : "1.1";
}

// The part of a test's name that tells the way the link ends and is read.
inline std::string ways_name(link_end end, reading way) {
    return std::string{end == link_end::close ? "Closed" : "Reset"} +
           (way == reading::overlapped ? "Overlapped" : "WindowMessages");
}

// Chosen before the library starts, which starts the network at once, so that a link option would come too late.
// With the version-1 socket library, which has nothing but the required entries, TCP/IP waits for window messages.
class SocketLibrary {
public:
    explicit SocketLibrary(reading way) {
        if (way == reading::window_messages) dll_checked_state()->socket_library = version_1_.c_str();
    }
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
    ~SocketLibrary() { dll_checked_state()->socket_library = nullptr; }

private:
    const std::string version_1_ = build_path("standins\\sockets_v1\\sockets_v1.dll");
};

}  // namespace qv::test

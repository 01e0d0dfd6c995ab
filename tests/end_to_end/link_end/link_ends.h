// How the links of these tests end behind a reply, how the library learns of the bytes on them, and what the request
// after the end then gets; and the parameters and names of the tests that try each end with each way of reading.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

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

// A test of one reply, behind which the link ends in one way and is read in one way. `Reply` has a `name`.
template <class Reply>
class LinkEndTest : public testing::TestWithParam<std::tuple<Reply, link_end, reading>> {
protected:
    using Base = testing::TestWithParam<std::tuple<Reply, link_end, reading>>;

    [[nodiscard]] static const Reply& reply_case() { return std::get<0>(Base::GetParam()); }
    [[nodiscard]] static link_end end() { return std::get<1>(Base::GetParam()); }
    [[nodiscard]] static reading way() { return std::get<2>(Base::GetParam()); }
};

// Each of the replies with each end and each way of reading.
template <class Reply, size_t count>
auto with_every_end_and_way(const Reply (&replies)[count]) {
    return testing::Combine(testing::ValuesIn(replies), testing::Values(link_end::close, link_end::reset),
                            testing::Values(reading::overlapped, reading::window_messages));
}

// The test's name: the reply's, the end's and the way's.
inline constexpr auto reply_end_and_way_name = [](const auto& info) {
    const auto& [reply, end, way] = info.param;
    return std::string{reply.name} + (end == link_end::close ? "Closed" : "Reset") +
           (way == reading::overlapped ? "Overlapped" : "WindowMessages");
};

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

// The replaying server of the measures, fed with the packets that the library put and answering with bytes. In a
// translation unit of its own, since the test peers' packets and those of the memory link share a name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qv::bench {

class ReplayServer {
public:
    ReplayServer();
    ReplayServer(const ReplayServer&) = delete;
    ReplayServer& operator=(const ReplayServer&) = delete;
    ~ReplayServer();

    // One whole packet as it travelled.
    void take(std::vector<uint8_t> packet);

    // Answers all that it has taken, and leaves the answers in `reply` in place of what that held. False when
    // something had no answer.
    [[nodiscard]] bool answer(std::vector<uint8_t>& reply);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::bench

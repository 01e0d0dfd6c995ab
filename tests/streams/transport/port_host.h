// What a port finds around it: a controller that keeps the log's lines, buffer pools and the English messages.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "streams/port.h"
#include "streams/transport/port_log.h"
#include "utils/etc/locale_cache.h"
#include "utils/language_message_source.h"
#include "utils/message_ids.h"
#include "utils/os/clock.h"

namespace qv::test {

class PortHost final : public c_strm_controller {
public:
    PortHost() {
        EXPECT_EQ(msg_source_load_language(messages_), msg_load_result::loaded);
        strm_set_message_source(&messages_);
        log_->set_enabled(true);

        current_ = this;
        a_strm_host_callbacks callbacks = strm_standard_host_callbacks(nullptr);
        callbacks.write_log_2 = [](const DebugLogClient* log, std::string_view text) { current_->log(log, text); };
        EXPECT_TRUE(strm_set_host_callbacks(callbacks));
    }
    ~PortHost() override { strm_set_message_source(nullptr); }

    [[nodiscard]] PortContext context() { return {*this, pools}; }
    [[nodiscard]] DebugLogClient* log_client() const { return log_.get(); }
    [[nodiscard]] PortLog port_log() { return {{*this}, log_client()}; }

    // How often the log has this message with these arguments.
    template <class... Args>
    [[nodiscard]] size_t count(msg number, const Args&... arguments) const {
        const std::lock_guard guard{lock_};
        return std::ranges::count(lines_, strm_msg_text(number, arguments...));
    }

    template <class... Args>
    [[nodiscard]] testing::AssertionResult logged(msg number, const Args&... arguments) const {
        if (count(number, arguments...) != 0) return testing::AssertionSuccess();
        const std::lock_guard guard{lock_};
        return testing::AssertionFailure() << "the log has only " << testing::PrintToString(lines_);
    }

    void clear_log() {
        const std::lock_guard guard{lock_};
        lines_ = {};
    }

    void wake() override {}

    void log(const DebugLogClient* log, std::string_view text) override {
        const std::lock_guard guard{lock_};
        if (log != nullptr) lines_.emplace_back(text.substr(0, text.find_first_of("\r\n")));
    }

    std::unique_ptr<c_strm_notifier> create_notifier(DebugLogClient*, std::string& error) override {
        error = notifier_error;
        return error.empty() ? std::make_unique<IdleNotifier>() : nullptr;
    }

    c_strm_buffer_pools pools{default_packet_size};

    // While there is one, no notifier is made.
    std::string notifier_error;

private:
    struct IdleNotifier final : c_strm_notifier {
        bool wait(uint32_t) override { return false; }
        void signal() override {}
        void conn_notifier(stream_indicator) override {}
        void set_connection(c_strm_sconn&) override {}
        bool can_wait() const override { return false; }
    };

    static inline PortHost* current_ = nullptr;

    LocaleCache locale_;
    LanguageMessageSource messages_{locale_};
    Ref<DebugLogClient> log_ = debug_log_client_new();
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

// Lets this thread's completions run until the condition holds. False when it never does.
template <class Condition>
[[nodiscard]] bool eventually(Condition condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds{30};
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        sleep_alertable_ms(1);
    }
    return true;
}

}  // namespace qv::test

#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "streams/memory_transport.h"
#include "support/environment.h"
#include "utils/etc/locale_cache.h"
#include "utils/language_message_source.h"
#include "utils/message_ids.h"

namespace qv::test {

inline constexpr PacketFlags ends{packet_flag::end_of_message};

// The log line of a numbered message.
template <class... Args>
std::string line(msg number, const Args&... arguments) {
    return strm_msg_text(number, arguments...) + "\r\n";
}

// Puts an item whose every data byte is `fill`.
inline stream_result put_item(c_strm_sconn& connection, uint8_t length, uint8_t fill,
                              scrambling scramble = scrambling::off) {
    uint8_t* data = nullptr;
    const stream_result result = connection.reserve_item(length, data, packet_type::data, scramble);
    if (result == stream_result::ok) std::fill_n(data, item_data_size(length), fill);
    return result;
}

// The tags of all the items that can be read now.
inline ByteString read_tags(c_strm_sconn& connection) {
    ByteString tags;
    for (StreamItem item; connection.receive(item) == stream_result::ok;) tags.push_back(item.data.front());
    return tags;
}

inline stream_result try_receive(c_strm_sconn& connection) {
    StreamItem item;
    return connection.receive(item);
}

// A streams client with the real message texts, whose host records every log line.
class StreamsTest : public testing::Test {
protected:
    StreamsTest() {
        EXPECT_EQ(msg_source_load_language(messages_), msg_load_result::loaded);
        take_log();
    }

    static std::vector<std::string> take_log() {
        const std::lock_guard guard{log_mutex};
        return std::exchange(log_lines, {});
    }

    [[nodiscard]] c_strm_client& client() const { return *streams.client; }

    static inline bool logging_on = true;
    static inline bool attach_succeeds = true;
    static inline int detached = 0;
    static inline uint16_t long_mode_minor = 0;

private:
    static void record(std::string text) {
        const std::lock_guard guard{log_mutex};
        log_lines.push_back(std::move(text));
    }

    void adjust(StrmClientSetup& setup) {
        setup.messages = &messages_;
        setup.host.log_enabled = [](const DebugLogClient*) { return logging_on; };
        setup.host.write_log = [](const DebugLogClient*, std::string_view text) { record(std::string{text}); };
        setup.host.write_log_2 = [](const DebugLogClient*, std::string_view text) { record("2:" + std::string{text}); };
        setup.host.write_global = [](c_client_log*, std::string_view text) { record("all:" + std::string{text}); };
        setup.hooks = {.attach = [](c_strm_sconn&) { return attach_succeeds; },
                       .detach = [](c_strm_sconn&) { ++detached; },
                       .set_long_mode = [](c_strm_sconn&, uint16_t minor) { long_mode_minor = minor; }};
    }

    static inline std::mutex log_mutex;
    static inline std::vector<std::string> log_lines;
    LocaleCache locale_;
    LanguageMessageSource messages_{locale_};

protected:
    MemoryStreams streams{[this](StrmClientSetup& setup) { adjust(setup); }};
};

}  // namespace qv::test

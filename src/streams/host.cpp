/*
 * Keeps the process-wide callback table and message source, and turns numbered messages and plain
 * text into log output. A numbered message is formatted into a local buffer, gets its line end in
 * a LogLine and goes to a callback of the table or to a logger's controller. The table is a plain
 * object read without a lock, so it must be replaced while no other thread logs; the message
 * source is an atomic pointer. SharedLog stands apart and guards one log reference with its own
 * lock.
 */
#include "streams/host.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace qv {
namespace {

constexpr a_strm_host_callbacks standard_callbacks{
    .allocate = mem_alloc,
    .free = mem_free,
    .reallocate = mem_realloc,
    .write_log = debug_log_write,
    .write_log_2 = debug_log_write,
    .log_enabled = debug_log_enabled,
    .write_global =
        [](c_client_log* log_files, std::string_view text) {
            if (log_files != nullptr) debug_log_broadcast(*log_files, text);
        },
};

// Constant initialization puts the standard table in place before any dynamic initializer runs.
// Its context is null until one is set, and the standard write_global then drops the text.
constinit a_strm_host_callbacks host = standard_callbacks;
std::atomic<const MessageSource*> message_source = nullptr;

// A text and its line end, the text cut so that both fit. It allocates nothing, so it can report exhausted memory.
class LogLine {
public:
    LogLine(std::string_view text, std::string_view line_end) {
        // The text gives way, not the line end: in a buffer of N bytes, "\r\n" leaves N - 2 for
        // the text.
        const std::string_view kept = text.substr(0, bytes_.size() - line_end.size());
        std::ranges::copy(line_end, std::ranges::copy(kept, bytes_.begin()).out);
        length_ = kept.size() + line_end.size();
    }

    [[nodiscard]] std::string_view text() const { return {bytes_.data(), length_}; }

private:
    MessageBuffer bytes_;
    size_t length_;
};

void write_line(log_sink sink, const DebugLogClient* log, std::string_view text) {
    const LogLine line{text, "\r\n"};
    switch (sink) {
        case log_sink::first: return host.write_log(log, line.text());
        case log_sink::second: return host.write_log_2(log, line.text());
        case log_sink::global: return host.write_global(host.context, line.text());
    }
}

}  // namespace

a_strm_host_callbacks strm_standard_host_callbacks(c_client_log* log_files) {
    a_strm_host_callbacks callbacks = standard_callbacks;
    callbacks.context = log_files;
    return callbacks;
}

bool strm_set_host_callbacks(const a_strm_host_callbacks& callbacks) {
    // The context is not part of the test, because null is a valid value for it.
    const bool complete = callbacks.allocate != nullptr && callbacks.free != nullptr &&
                          callbacks.reallocate != nullptr && callbacks.write_log != nullptr &&
                          callbacks.write_log_2 != nullptr && callbacks.log_enabled != nullptr &&
                          callbacks.write_global != nullptr;
    if (complete) host = callbacks;
    return complete;
}

MemPtr<char[]> strm_strdup(std::string_view text) {
    MemPtr<char[]> copy = try_alloc_array<char>(text.size() + 1);
    if (copy) std::ranges::copy(text, copy.get());
    return copy;
}

const MessageSource* strm_message_source() {
    return message_source;
}

void strm_set_message_source(const MessageSource* source) {
    message_source = source;
}

std::string_view strm_format_v(MessageBuffer& out, msg number, MsgArgs arguments) {
    // Loaded once, so that the test and the call see the same source even if another thread
    // replaces it in between.
    const MessageSource* source = message_source;
    return {out.data(), source != nullptr ? msg_get_v(*source, number, out, arguments) : 0};
}

bool strm_log_enabled(const DebugLogClient* log) {
    return host.log_enabled(log);
}

// Unlike the text that passes through write_line, this goes out uncut and without an added line
// end.
void strm_host_log_text(const DebugLogClient* log, std::string_view text) {
    host.write_log(log, text);
}

void strm_global_log_text(std::string_view text) {
    write_line(log_sink::global, nullptr, text);
}

void strm_log_msg_v(log_sink sink, const DebugLogClient* log, msg number, MsgArgs arguments) {
    MessageBuffer text;
    write_line(sink, log, strm_format_v(text, number, arguments));
}

void strm_logger_text(strm_logger logger, const DebugLogClient* log, std::string_view text) {
    logger.controller.log(log, text);
}

void strm_logger_text_if_enabled(strm_logger logger, const DebugLogClient* log, std::string_view text) {
    if (strm_log_enabled(log)) strm_logger_text(logger, log, text);
}

void strm_log_message_v(strm_logger logger, const DebugLogClient* log, msg number, MsgArgs arguments) {
    MessageBuffer text;
    // The temporary LogLine lives until the call returns, so the view is good for the call but not
    // beyond it.
    strm_logger_text(logger, log, LogLine{strm_format_v(text, number, arguments), "\n"}.text());
}

Ref<DebugLogClient> SharedLog::get() const {
    const Locked guard{lock_};
    // The reference is copied under the lock and keeps the log alive for the caller after a later
    // set().
    return log_;
}

void SharedLog::set(DebugLogClient* log) {
    // The old log is released outside the lock, since closing its file takes locks of its own.
    Ref<DebugLogClient> swapped{log};
    // Declared after `swapped`, so the guard is destroyed first and the lock is free when the old
    // log is released.
    const Locked guard{lock_};
    std::swap(log_, swapped);
}

}  // namespace qv

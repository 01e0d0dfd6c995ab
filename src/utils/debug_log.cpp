#include "utils/debug_log.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "utils/date_names.h"
#include "utils/debug_log_file.h"
#include "utils/message_ids.h"
#include "utils/os/message_box.h"

namespace qv {
namespace {

Ref<DebugLogFile> debug_log_file_find_or_create(c_client_log& log, const char* name) {
    // A name that cannot be made absolute cannot be opened either, which the first line then reports.
    std::string path = file_absolute_path(name).value_or(name);

    const Locked guard{log.lock};
    for (DebugLogFile& file : log.files) {
        if (file.path() == path) return Ref{file};
    }
    Ref<DebugLogFile> file = try_make_ref<DebugLogFile>(std::move(path));
    if (file) log.files.append(*file);
    return file;
}

}  // namespace

DebugLogClient::DebugLogClient(DebugLogOwner* owner, void* callback_context)
    : owner_{owner}, callback_context_{callback_context} {}

DebugLogClient::~DebugLogClient() {
    detach();
}

bool DebugLogClient::attach(DebugLogOwner& owner, const char* file_name) {
    detach();
    if (file_name == nullptr) return true;
    if (owner_ == nullptr) owner_ = &owner;
    file_ = debug_log_file_find_or_create(owner_->log_files(), file_name);
    return static_cast<bool>(file_);
}

void DebugLogClient::detach() {
    if (!file_) return;
    const Locked guard{owner_->log_files().lock};
    file_.reset();
}

bool DebugLogClient::enabled() const {
    return enabled_ || (owner_ != nullptr && owner_->has_debug_hook());
}

void DebugLogClient::write(std::string_view text) const {
    if (owner_ == nullptr) return;
    if (file_) {
        const DateNames& names = owner_->log_date_names();
        if (!file_->write_line(text, connection_number_, names.localised, names.collation)) report_open_failure(errno);
    }
    if (owner_->has_debug_hook()) owner_->call_debug_hook(callback_context_, std::string{text}.c_str());
}

void DebugLogClient::write_message(msg number, MsgArgs arguments) const {
    if (owner_ == nullptr || !enabled()) return;
    MessageBuffer text;
    write({text.data(), msg_get_v(owner_->log_messages(), number, text, arguments)});
}

void DebugLogClient::report_open_failure(int error_number) const {
    const MessageSource& messages = owner_->log_messages();
    MessageBuffer reason;
    msg_get_for_errno(messages, error_number, reason);
    show_message_box(msg_text(messages, msg::log_open_failed, file_->path(), reason.data()).c_str(),
                     msg_text(messages, msg::log_error_caption).c_str());
}

Ref<DebugLogClient> debug_log_client_new() {
    return try_make_ref<DebugLogClient>();
}

Ref<DebugLogClient> debug_log_client_create(const DebugLogSettings& settings, DebugLogOwner& owner,
                                            void* callback_context) {
    Ref<DebugLogClient> client = try_make_ref<DebugLogClient>(&owner, callback_context);
    if (!client || !client->attach(owner, settings.log_file)) return nullptr;
    client->set_enabled(settings.debug || settings.log_file != nullptr);
    return client;
}

bool debug_log_enabled(const DebugLogClient* client) {
    return client != nullptr && client->enabled();
}

void debug_log_write(const DebugLogClient* client, std::string_view text) {
    if (client != nullptr) client->write(text);
}

void debug_log_text(const DebugLogClient* client, std::string_view text, size_t size) {
    if (!text.ends_with('\n') && text.size() + 1 < size) return debug_log_write(client, std::string{text} + '\n');
    debug_log_write(client, text);
}

void debug_log_broadcast(c_client_log& log, std::string_view text) {
    {
        const DateNameSet names = english_date_names();
        const Locked guard{log.lock};
        for (DebugLogFile& file : log.files) file.write_line(text, 0, names, nullptr);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.ends_with('\n')) std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace qv

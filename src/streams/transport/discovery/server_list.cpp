#include "streams/transport/discovery/server_list.h"

#include <algorithm>

#include "utils/memory.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

bool goes_before(const c_srv_entry& entry, const c_srv_entry& other) {
    return entry.name && (!other.name || *entry.name < *other.name);
}

bool matches(const c_srv_entry& entry, const ServerSighting& wanted) {
    return entry.protocol == wanted.protocol && entry.port == wanted.port && entry.name == wanted.name &&
           (!wanted.address || (entry.address && entry.address->equals(*wanted.address))) &&
           (!wanted.address_text || entry.address_text == wanted.address_text);
}

}  // namespace

void c_srv_entry::add_database(std::string_view database) {
    const auto is_same = [&](const std::string& known) { return equal_ignoring_case(known, database); };
    if (std::ranges::none_of(databases, is_same)) databases.emplace_back(database);
}

bool c_srv_list::add(ServerSighting server, std::optional<std::string_view> database) {
    c_srv_entry* entry = find(server);
    if (entry == nullptr) {
        entry = try_new<c_srv_entry>(std::move(server)).release();
        if (entry == nullptr) return false;
        node_list_insert_sorted<c_srv_entry>(entries_, *entry, goes_before);
        first();
    }
    if (database) entry->add_database(*database);
    return true;
}

c_srv_entry* c_srv_list::find(const ServerSighting& wanted) const {
    for (c_srv_entry& entry : entries_) {
        if (matches(entry, wanted)) return &entry;
    }
    return nullptr;
}

c_srv_entry* c_srv_list::first() {
    current_ = entries_.first();
    return current_;
}

c_srv_entry* c_srv_list::next() {
    if (current_ != nullptr) current_ = entries_.after(*current_);
    return current_;
}

bool c_srv_list::remove_current() {
    if (current_ == nullptr) return false;
    delete current_;
    first();
    return true;
}

}  // namespace qv

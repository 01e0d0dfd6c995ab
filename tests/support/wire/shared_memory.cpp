#include "support/wire/shared_memory.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace qv::test {
namespace {

constexpr uint32_t instance_number = 1;
constexpr uint16_t own_slot = 7;  // every link has a registration section and an event of its own
constexpr size_t registration_size = 1032;

constexpr size_t mapping_size = 64;
constexpr size_t mapping_process_id = 16;
constexpr size_t mapping_queue = 32;

constexpr uint16_t queue_capacity = 256;
constexpr size_t queue_entries = 28;
constexpr size_t queue_entry_size = 12;

constexpr uint32_t ring_capacity = 5;
constexpr size_t ring_entry_size = 16;

namespace buffer_field {
enum : size_t { length = 0, header_offset = 2, held = 4, packet = 5 };
}

// A full ring, the packet that the client is copying, and the one that waits for room.
constexpr size_t buffer_count = ring_capacity + 1;
constexpr size_t buffer_size = 0x10008;

// A client remembers our sections by their handles, so they are reused and never closed.
class BufferSections {
public:
    Section take() {
        const std::lock_guard guard{lock_};
        if (free_.empty()) return all_.emplace_back(Section::create(buffer_count * buffer_size));
        Section section = free_.back();
        free_.pop_back();
        return section;
    }

    void give_back(const Section& section) {
        const std::lock_guard guard{lock_};
        for (size_t at = 0; at < buffer_count * buffer_size; at += buffer_size) {
            if (section.at<uint8_t>(at + buffer_field::held) != 0) return;
        }
        free_.push_back(section);
    }

private:
    std::mutex lock_;
    std::vector<Section> all_;
    std::vector<Section> free_;
} buffer_sections;

Handle new_event(bool manual_and_set = false) {
    return owned(CreateEventA(nullptr, manual_and_set, manual_and_set, nullptr));
}

// Null when somebody else has the name.
Handle claim_mutex(const std::string& name, bool hold) {
    const Handle mutex = owned(CreateMutexA(nullptr, hold, name.c_str()));
    return GetLastError() == ERROR_ALREADY_EXISTS ? nullptr : mutex;
}

std::string object_name(const char* prefix, const char* short_prefix, const std::string& server_name) {
    return (server_name.size() > 40 ? short_prefix : prefix) + server_name;
}

}  // namespace

Handle owned(void* handle) {
    return handle != nullptr ? Handle{handle, CloseHandle} : nullptr;
}

uint32_t number_of(const Handle& handle) {
    return HandleToULong(handle.get());
}

Handle borrow(const Handle& process, uint64_t handle) {
    HANDLE own = nullptr;
    DuplicateHandle(process.get(), reinterpret_cast<HANDLE>(handle), GetCurrentProcess(), &own, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return owned(own);
}

Handle open_process(uint32_t process_id) {
    return owned(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE, FALSE, process_id));
}

Section::Section(Handle handle) : handle_{std::move(handle)} {
    void* view = MapViewOfFile(handle_.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (view != nullptr) view_.reset(static_cast<uint8_t*>(view), UnmapViewOfFile);
}

Section Section::create(size_t size, const char* name) {
    return Section{
        owned(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), name))};
}

SharedMemoryLink::SharedMemoryLink(Handle client, const Section& record)
    : request{record.data(), record.data() + connect_field::size},
      mailbox{borrow(client, record.at(connect_field::mailbox))},
      registration{Section::create(registration_size)},
      event{new_event()},
      client_{std::move(client)},
      client_event_{borrow(client_, record.at(connect_field::event))},
      buffers_{buffer_sections.take()} {
    record.at<uint16_t>(connect_field::slot) = own_slot;
    record.at(connect_field::event) = number_of(event);
    record.at(connect_field::registration) = number_of(registration.handle());
    record.at(connect_field::process_id) = GetCurrentProcessId();
    record.at(connect_field::instance) = instance_number;
}

SharedMemoryLink::~SharedMemoryLink() {
    if (mailbox) close();
    buffer_sections.give_back(buffers_);
}

uint32_t SharedMemoryLink::packets_in(size_t ring) const {
    return (mailbox.at(ring + ring_field::write) + ring_capacity - mailbox.at(ring + ring_field::read)) % ring_capacity;
}

bool SharedMemoryLink::wait_until(const std::function<bool()>& condition) {
    std::unique_lock guard{lock_};
    while (!client_ended_ && mailbox.at(mailbox_field::closed) == 0) {
        if (condition()) return true;
        if (std::exchange(watched_, true)) {
            woken_.wait(guard);
            continue;
        }
        guard.unlock();
        const HANDLE objects[] = {event.get(), client_.get()};
        const DWORD woken_by = WaitForMultipleObjects(2, objects, FALSE, INFINITE);
        guard.lock();
        client_ended_ = woken_by != WAIT_OBJECT_0;
        watched_ = false;
        woken_.notify_all();
    }
    return false;
}

bool SharedMemoryLink::wait_for_full_ring() {
    // The client wakes us for its first packet only.
    while (packets_in(mailbox_field::to_server) != ring_capacity - 1) {
        if (mailbox.at(mailbox_field::closed) != 0) return false;
        Sleep(1);
    }
    return true;
}

void SharedMemoryLink::wake_client() const {
    SetEvent(client_event_.get());
}

void SharedMemoryLink::enter(uint32_t section, uint32_t offset, bool may_wake) {
    constexpr size_t ring = mailbox_field::to_client;
    const uint32_t index = mailbox.at(ring + ring_field::write);
    const uint32_t entry[] = {section, offset, GetCurrentProcessId(), instance_number};
    std::memcpy(mailbox.data() + ring + ring_field::entries + index * ring_entry_size, entry, sizeof entry);
    mailbox.at(ring + ring_field::write) = (index + 1) % ring_capacity;
    if (may_wake && mailbox.at(ring + ring_field::read) == index) wake_client();
}

bool SharedMemoryLink::post(uint32_t section, uint32_t offset) {
    if (!wait_until([this] { return packets_in(mailbox_field::to_client) < ring_capacity - 1; })) return false;
    enter(section, offset, true);
    return true;
}

std::optional<uint32_t> SharedMemoryLink::fill_buffer(const ByteString& packet) {
    for (uint32_t at = 0; at < buffer_count * buffer_size; at += buffer_size) {
        if (buffers_.at<uint8_t>(at + buffer_field::held).exchange(1) != 0) continue;
        buffers_.at<uint16_t>(at + buffer_field::length) = static_cast<uint16_t>(packet.size());
        std::ranges::copy(packet, buffers_.data() + at + buffer_field::packet);
        return at;
    }
    return std::nullopt;
}

bool SharedMemoryLink::send(const ByteString& packet) {
    {
        const std::lock_guard guard{held_lock_};
        if (holding_) {
            held_.push_back(packet);
            return true;
        }
    }
    if (const std::optional<uint32_t> at = fill_buffer(packet)) return post(number_of(buffers_.handle()), *at);
    close();
    return false;
}

void SharedMemoryLink::hold_until_close() {
    const std::lock_guard guard{held_lock_};
    holding_ = true;
}

// The client tells of no buffer that it has copied, so this looks until it has copied them all.
bool SharedMemoryLink::wait_until_all_taken() {
    const auto all_taken = [this] {
        if (packets_in(mailbox_field::to_client) != 0) return false;
        for (uint32_t at = 0; at < buffer_count * buffer_size; at += buffer_size) {
            if (buffers_.at<uint8_t>(at + buffer_field::held) != 0) return false;
        }
        return true;
    };
    while (!all_taken()) {
        if (mailbox.at(mailbox_field::closed) != 0 || WaitForSingleObject(client_.get(), 0) == WAIT_OBJECT_0) {
            return false;
        }
        Sleep(1);
    }
    return true;
}

// The client looks at its ring only when it is woken, so what is posted without a wake stays unseen until the close.
void SharedMemoryLink::post_held(size_t kept_free) {
    std::vector<ByteString> packets;
    {
        const std::lock_guard guard{held_lock_};
        holding_ = false;
        packets = std::exchange(held_, {});
    }
    const size_t together = std::min<size_t>(packets.size(), ring_capacity - 1 - kept_free);
    for (size_t each = 0; each + together < packets.size(); ++each) {
        if (!send(packets[each])) return;
    }
    if (together == 0 || !wait_until_all_taken()) return;
    for (size_t each = packets.size() - together; each < packets.size(); ++each) {
        enter(number_of(buffers_.handle()), fill_buffer(packets[each]).value(), false);
    }
}

std::optional<ByteString> SharedMemoryLink::receive() {
    constexpr size_t ring = mailbox_field::to_server;
    if (!wait_until([this] { return packets_in(ring) != 0; })) return std::nullopt;

    const uint32_t index = mailbox.at(ring + ring_field::read);
    const size_t entry = ring + ring_field::entries + index * ring_entry_size;
    Section& section = client_sections_[mailbox.at(entry)];
    if (!section) section = Section{borrow(client_, mailbox.at(entry))};
    if (!section) return std::nullopt;

    const size_t at = mailbox.at(entry + sizeof(uint32_t));
    const uint8_t* start =
        section.data() + at + buffer_field::packet + section.at<uint16_t>(at + buffer_field::header_offset);
    ByteString packet{start, start + section.at<uint16_t>(at + buffer_field::length)};
    section.at<uint8_t>(at + buffer_field::held) = 0;

    mailbox.at(ring + ring_field::read) = (index + 1) % ring_capacity;
    if ((mailbox.at(ring + ring_field::write) + 1) % ring_capacity == index) wake_client();
    return packet;
}

void SharedMemoryLink::spoil() {
    constexpr uint32_t outside = UINT32_MAX;
    post_held(1);
    enter(number_of(buffers_.handle()), outside, false);
    wake_client();
}

void SharedMemoryLink::close() {
    post_held();
    if (mailbox.at(mailbox_field::closed).exchange(1) == 0) wake_client();
    SetEvent(event.get());
}

SharedMemoryPort::SharedMemoryPort(const std::string& server_name)
    : queue{Section::create(queue_entries + queue_capacity * queue_entry_size)},
      queue_mutex{owned(CreateMutexA(nullptr, FALSE, nullptr))},
      request_event{new_event()},
      ready_event{new_event(true)},
      name_{server_name},
      name_claim_{claim_mutex(object_name("Tarnel_SharedMemPortMutex_", "TW_M", name_), false)} {
    queue.at(queue_field::own_handle) = number_of(queue.handle());
    queue.at(queue_field::mutex) = number_of(queue_mutex);
    queue.at(queue_field::request) = number_of(request_event);
    queue.at(queue_field::ready) = number_of(ready_event);
    queue.at<uint16_t>(queue_field::first) = queue_capacity;
    queue.at<uint16_t>(queue_field::capacity) = queue_capacity;
    if (!name_claim_) return;

    mapping_ = Section::create(mapping_size, object_name("Tarnel_SharedMemPort_", "TW_E", name_).c_str());
    mapping_.at(mapping_queue) = number_of(queue.handle());
    mapping_.at(mapping_process_id) = GetCurrentProcessId();
}

bool SharedMemoryPort::become_default() {
    default_mutex_ = claim_mutex("Tarnel_Default_MUTEX", true);
    if (!default_mutex_) return false;
    default_name_ = Section::create(name_.size() + 1, "Tarnel_Default");
    std::memcpy(default_name_.data(), name_.c_str(), name_.size() + 1);
    ReleaseMutex(default_mutex_.get());
    return true;
}

void SharedMemoryPort::withdraw() {
    default_name_ = {};
    default_mutex_ = nullptr;
    mapping_ = {};
    name_claim_ = nullptr;
}

std::pair<uint32_t, uint32_t> SharedMemoryPort::next_client_and_section() const {
    const auto first = queue.at<uint16_t>(queue_field::first);
    while (first >= queue_capacity) WaitForSingleObject(request_event.get(), INFINITE);

    WaitForSingleObject(queue_mutex.get(), INFINITE);
    const size_t entry = queue_entries + first * queue_entry_size;
    const std::pair<uint32_t, uint32_t> posted{queue.at(entry), queue.at(entry + 2 * sizeof(uint32_t))};
    first = first == queue.at<uint16_t>(queue_field::last) ? queue_capacity : (first + 1) % queue_capacity;
    ReleaseMutex(queue_mutex.get());
    return posted;
}

std::unique_ptr<SharedMemoryLink> SharedMemoryPort::accept(const AdjustReply& adjust) const {
    const auto [process_id, section] = next_client_and_section();
    const Handle client = open_process(process_id);
    const Section record{borrow(client, section)};
    if (!record) return nullptr;

    const Handle reply_event = borrow(client, record.at(connect_field::reply_event));
    auto link = std::make_unique<SharedMemoryLink>(client, record);
    if (!link->mailbox) return nullptr;
    if (adjust) adjust(record);
    SetEvent(reply_event.get());
    return link;
}

}  // namespace qv::test

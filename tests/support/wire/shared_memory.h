// Shared memory for a server. The shared records are addressed by offset, and open to tests that want to spoil them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/wire/packet.h"

namespace qv::test {

// A Windows HANDLE, closed with its last copy; null for none.
using Handle = std::shared_ptr<void>;

Handle owned(void* handle);
uint32_t number_of(const Handle& handle);

// A handle of another process, made valid in this one.
Handle borrow(const Handle& process, uint64_t handle);
Handle open_process(uint32_t process_id);

// A mapped section.
class Section {
public:
    Section() = default;
    explicit Section(Handle handle);
    static Section create(size_t size, const char* name = nullptr);

    explicit operator bool() const { return view_ != nullptr; }
    [[nodiscard]] const Handle& handle() const { return handle_; }
    [[nodiscard]] uint8_t* data() const { return view_.get(); }

    template <class Number = uint32_t>
    [[nodiscard]] std::atomic_ref<Number> at(size_t offset) const {
        return std::atomic_ref<Number>{*reinterpret_cast<Number*>(data() + offset)};
    }

private:
    Handle handle_;
    std::shared_ptr<uint8_t> view_;
};

namespace connect_field {
enum : size_t {
    slot = 2,
    event = 4,
    registration = 12,
    process_id = 16,
    instance = 20,
    mailbox = 24,
    reply_event = 28,
    size = 36,
};
}

namespace mailbox_field {
enum : size_t { closed = 0, to_server = 4, to_client = 112 };
}

namespace ring_field {
enum : size_t { capacity = 0, read = 4, write = 8, entries = 12 };
}

namespace queue_field {
enum : size_t { own_handle = 4, mutex = 8, request = 12, ready = 16, first = 20, last = 22, next = 24, capacity = 26 };
}

class SharedMemoryLink : public Link {
public:
    // Takes the client's end from the request, and writes the reply over it.
    SharedMemoryLink(Handle client, const Section& record);
    ~SharedMemoryLink() override;

    bool send(const ByteString& packet) override;
    std::optional<ByteString> receive() override;
    void close() override;

    // Posts any reference, and wakes the client when its ring was empty.
    bool post(uint32_t section, uint32_t offset);
    void wake_client() const;

    // From now on the packets that send() is given wait here until close() posts them, so that the client finds the
    // last of them, as many as its ring takes, together with the end of the link: first the others as usual, then, once
    // the client has taken those, the last ones without a wake, the close, and one wake for all.
    void hold_until_close();

    // As close() does, posts what was held, but then a reference outside the section in place of the close, and wakes
    // the client once: it finds the reply together with a packet that it cannot take. The mailbox stays open.
    void spoil();

    // False when the link ends before the client has filled its ring.
    bool wait_for_full_ring();

    const ByteString request;
    const Section mailbox;
    const Section registration;
    const Handle event;

private:
    bool wait_until(const std::function<bool()>& condition);
    [[nodiscard]] uint32_t packets_in(size_t ring) const;
    // The offset of a buffer that now holds the packet; none when all are taken.
    std::optional<uint32_t> fill_buffer(const ByteString& packet);
    // The caller has seen to it that the ring has room.
    void enter(uint32_t section, uint32_t offset, bool may_wake);
    // Keeps so many entries of the ring free behind the held packets.
    void post_held(size_t kept_free = 0);
    // False when the link ends first.
    bool wait_until_all_taken();

    const Handle client_;
    const Handle client_event_;
    const Section buffers_;
    std::map<uint32_t, Section> client_sections_;

    // Of the threads that wait, one watches the event for all.
    std::mutex lock_;
    std::condition_variable woken_;
    bool watched_ = false;
    bool client_ended_ = false;

    std::mutex held_lock_;  // guards the two below
    bool holding_ = false;
    std::vector<ByteString> held_;
};

class SharedMemoryPort {
public:
    using AdjustReply = std::function<void(const Section& reply)>;

    // The name must be in lower case.
    explicit SharedMemoryPort(const std::string& server_name);

    // False when another server has the name.
    [[nodiscard]] bool published() const { return static_cast<bool>(mapping_); }

    // False when there is a default server already.
    bool become_default();

    // No client finds the server from now on, and its name is free.
    void withdraw();

    // Waits for a client and answers it; null when that one has gone.
    std::unique_ptr<SharedMemoryLink> accept(const AdjustReply& adjust = {}) const;

    const Section queue;
    const Handle queue_mutex;
    const Handle request_event;
    const Handle ready_event;

private:
    [[nodiscard]] std::pair<uint32_t, uint32_t> next_client_and_section() const;

    const std::string name_;
    Handle name_claim_;
    Section mapping_;
    Handle default_mutex_;
    Section default_name_;
};

}  // namespace qv::test

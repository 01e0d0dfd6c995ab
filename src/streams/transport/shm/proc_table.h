// The server processes with which this one shares buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "streams/buffer/peer_process.h"
#include "streams/utils/inter_process.h"
#include "streams/utils/proc_key.h"
#include "utils/hash_table.h"
#include "utils/os/lock.h"
#include "utils/ref.h"

namespace qv {

// It is dead for good once its process has ended or its last user has gone. The buffers that the peer still holds then
// come back to their pools.
class c_strm_proc_entry final : public PeerProcess {
public:
    explicit c_strm_proc_entry(c_strm_proc_key key) : key_{key}, process_{key.process_id} {}

    [[nodiscard]] bool is_alive() override;
    [[nodiscard]] UniqueHandle duplicate(uint32_t peer_handle) override { return process_.duplicate(peer_handle); }

private:
    friend class c_strm_proc_table;

    const c_strm_proc_key key_;
    const OtherProcess process_;
    uint32_t users_ = 0;  // under the table's lock

    // Set without the table's lock, which a thread may hold while exhausted memory sends it to the pools.
    std::atomic<bool> dead_ = false;
};

// Any thread may call.
class c_strm_proc_table final : public PeerProcessTable {
public:
    struct Release {
        c_strm_proc_table* table = nullptr;
        void operator()(c_strm_proc_entry* entry) const { table->release(*entry); }
    };

    // A connection's use of an entry. The table must outlive it.
    using Use = std::unique_ptr<c_strm_proc_entry, Release>;

    // Null when the process cannot be opened. A dead entry is never found again: the same key then makes a new one.
    [[nodiscard]] Use find_or_add(c_strm_proc_key key);

    // An entry that is dropped here goes when its last user and its last buffer have let go of it.
    void reap() override;

private:
    void release(c_strm_proc_entry& entry);

    CriticalSection lock_;
    HashTable<c_strm_proc_key, Ref<c_strm_proc_entry>> entries_;
};

}  // namespace qv

// A connection to a server on the same machine. Only references to packets travel; the receiver copies each packet out
// of the sender's buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "streams/transport/shm/mailbox.h"
#include "streams/transport/shm/proc_table.h"
#include "streams/transport/shm/registration.h"
#include "streams/transport_connection.h"

namespace qv {

struct ShmClientEnd {
    c_strm_proc_key process;
    std::unique_ptr<ShmMailbox> mailbox;
    RegistrationSlot slot;
    native_handle event;  // the notifier's
};

struct ShmServerEnd {
    c_strm_proc_table::Use process;
    SectionView registration;
    uint16_t slot;  // below shm_slot_count
    UniqueHandle event;
};

// It has no thread: the server sets the event on which a request waits, and that request calls service().
class c_strm_shm_conn final : public c_strm_conn {
public:
    c_strm_shm_conn(c_strm_buffer_pool& pool, strm_logger logger, ShmClientEnd client, ShmServerEnd server);
    ~c_strm_shm_conn() override;

    transport_result receive() override;
    [[nodiscard]] transport_result put(PacketBuffer& packet) override;
    transport_result put_blocking(const c_strm_buffer* /*packet*/) override { return transport_result::failed; }
    void service() override;
    void close() override;
    [[nodiscard]] bool peer_alive() override { return server_.process->is_alive(); }

private:
    [[nodiscard]] ring_result post(c_strm_buffer& packet);
    [[nodiscard]] bool deliver_next();
    void retry_pending();
    void report_loss();
    void signal_server() const;

    const strm_logger logger_;
    const ShmClientEnd client_;
    const ShmServerEnd server_;

    // Guards the rings and the pending packet. It is held neither during a call to the owner nor while the server is
    // woken.
    CriticalSection lock_;
    PacketBuffer pending_;  // found the ring full
};

}  // namespace qv

// A registration section has a flag for each of a process's connections, by which the peer says which of them want
// attention.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>

#include "streams/utils/shared_section.h"
#include "utils/list.h"
#include "utils/os/lock.h"

namespace qv {

inline constexpr uint16_t shm_slot_count = 256;

struct RegistrationSection {
    uint16_t version = 1;
    uint16_t slot_count = shm_slot_count;
    std::atomic<uint32_t> any_signalled = 0;  // set after a slot's flag
    std::array<std::atomic<uint32_t>, shm_slot_count> signalled = {};
};
static_assert(sizeof(RegistrationSection) == 1032);

// One of this process's registration sections, and which of its slots are taken. Any thread may call.
class c_strm_shm_registration : public ListNode {
public:
    // Null on failure.
    [[nodiscard]] static std::unique_ptr<c_strm_shm_registration> create();

    [[nodiscard]] native_handle section() const { return section_.get(); }

    // The slot freed last, or else the lowest that was never taken.
    [[nodiscard]] std::optional<uint16_t> take_slot();

    // Also clears the slot's flag. True while other slots are taken.
    bool free_slot(uint16_t slot);

private:
    UniqueHandle section_;
    SectionView view_;

    CriticalSection lock_;
    std::bitset<shm_slot_count> taken_;
    uint16_t first_free_ = 0;
    std::array<uint16_t, shm_slot_count> next_free_ = {};  // the slot count ends the chain
};

// Holds a slot that was taken. The registration must outlive it.
class RegistrationSlot {
public:
    RegistrationSlot(c_strm_shm_registration& registration, uint16_t number)
        : registration_{&registration}, number_{number} {}
    RegistrationSlot(RegistrationSlot&& other) noexcept
        : registration_{std::exchange(other.registration_, nullptr)}, number_{other.number_} {}
    ~RegistrationSlot() {
        if (registration_ != nullptr) registration_->free_slot(number_);
    }

    [[nodiscard]] native_handle section() const { return registration_->section(); }
    [[nodiscard]] uint16_t number() const { return number_; }

private:
    c_strm_shm_registration* registration_;
    uint16_t number_;
};

}  // namespace qv

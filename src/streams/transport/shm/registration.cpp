#include "streams/transport/shm/registration.h"

#include <numeric>

#include "utils/memory.h"

namespace qv {

std::unique_ptr<c_strm_shm_registration> c_strm_shm_registration::create() {
    auto registration = try_new<c_strm_shm_registration>();
    if (!registration) return nullptr;
    registration->section_ = c_strm_shm_mem::Create(nullptr, sizeof(RegistrationSection));
    registration->view_ = SectionView{registration->section_.get()};
    if (!registration->view_) return nullptr;

    std::construct_at(&registration->view_.as<RegistrationSection>());
    std::iota(registration->next_free_.begin(), registration->next_free_.end(), uint16_t{1});
    return registration;
}

std::optional<uint16_t> c_strm_shm_registration::take_slot() {
    const Locked guard{lock_};
    if (first_free_ == shm_slot_count) return std::nullopt;
    taken_[first_free_] = true;
    return std::exchange(first_free_, next_free_[first_free_]);
}

bool c_strm_shm_registration::free_slot(uint16_t slot) {
    const Locked guard{lock_};
    if (slot < shm_slot_count && taken_[slot]) {
        view_.as<RegistrationSection>().signalled[slot] = 0;
        taken_[slot] = false;
        next_free_[slot] = std::exchange(first_free_, slot);
    }
    return taken_.any();
}

}  // namespace qv

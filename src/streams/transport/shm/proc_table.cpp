#include "streams/transport/shm/proc_table.h"

namespace qv {

bool c_strm_proc_entry::is_alive() {
    if (!dead_ && !process_.running()) dead_ = true;
    return !dead_;
}

c_strm_proc_table::Use c_strm_proc_table::find_or_add(c_strm_proc_key key) {
    const Locked guard{lock_};
    Ref<c_strm_proc_entry> entry = hash_table_lookup(entries_, key);
    if (!entry || entry->dead_) {
        entry = try_make_ref<c_strm_proc_entry>(key);
        if (!entry || !entry->process_) return nullptr;
        hash_table_insert(entries_, key, entry);
    }
    ++entry->users_;
    return Use{entry.detach(), Release{this}};
}

void c_strm_proc_table::release(c_strm_proc_entry& entry) {
    const auto reference = Ref<c_strm_proc_entry>::adopt(&entry);
    const Locked guard{lock_};
    if (--entry.users_ == 0) entry.dead_ = true;
}

// The caller holds the pools' lock, for which the holder of this one may be waiting. The next reaping makes up for it.
void c_strm_proc_table::reap() {
    const TryLocked guard{lock_};
    if (!guard) return;
    entries_.for_each([this](const Ref<c_strm_proc_entry>& entry) {
        if (entry && entry->dead_) hash_table_remove(entries_, entry->key_);
    });
}

}  // namespace qv

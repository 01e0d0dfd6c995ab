/*
 * Asks the system about each of the 256 byte values, and sets loaded_ last so that it vouches for
 * filled entries.
 */
#include "utils/etc/ctype_table.h"

namespace qv {

constinit CtypeTable os_ctype_table;

void CtypeTable::load() {
    if (loaded_) return;
    for (size_t byte = 0; byte < entries_.size(); ++byte) {
        const AnsiByte description = describe_ansi_byte(static_cast<uint8_t>(byte));
        entries_[byte] = description;
        if (description.is_lead) has_lead_bytes_ = true;
    }
    loaded_ = true;
}

}  // namespace qv

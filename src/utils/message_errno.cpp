#include <cerrno>

#include "utils/message_ids.h"
#include "utils/message_source.h"

namespace qv {

msg msg_id_for_errno(int error_number) {
    switch (error_number) {
        case 0: return msg::errno_none;
        case ENOENT: return msg::errno_not_found;
        case EIO: return msg::errno_input_output;
        case E2BIG: return msg::errno_arguments_too_long;
        case ENOEXEC: return msg::errno_not_executable;
        case EBADF: return msg::errno_bad_descriptor;
        case ENOMEM: return msg::errno_no_memory;
        case EACCES: return msg::errno_access_denied;
        case EBUSY: return msg::errno_busy;
        case EEXIST: return msg::errno_exists;
        case EXDEV: return msg::errno_other_device;
        case ENODEV: return msg::errno_no_device;
        case ENOTDIR: return msg::errno_not_a_directory;
        case EISDIR: return msg::errno_is_a_directory;
        case EINVAL: return msg::errno_invalid_argument;
        case ENFILE: return msg::errno_system_file_limit;
        case EMFILE: return msg::errno_process_file_limit;
        case ENOSPC: return msg::errno_disk_full;
        case EROFS: return msg::errno_read_only;
        case EDOM: return msg::errno_outside_domain;
        case ERANGE: return msg::errno_out_of_range;
        case EDEADLK: return msg::errno_deadlock;
        default: return msg::errno_other;
    }
}

size_t msg_get_for_errno(const MessageSource& source, int error_number, std::span<char> out) {
    return msg_get(source, msg_id_for_errno(error_number), out, error_number);
}

}  // namespace qv

#include "connect/server_process.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "connect/connect_errors.h"
#include "streams/utils/shared_section.h"
#include "utils/message_ids.h"
#include "utils/number_text.h"
#include "utils/os/event.h"
#include "utils/os/process.h"

namespace qv {
namespace {

// What a server reports in its notice or as its exit code.
using start_code = int16_t;
constexpr start_code started = 0;
constexpr start_code not_run = -1;
constexpr start_code refused = 2;

struct a_start_error {
    start_code code;
    sqlcode error;
    bool has_argument = false;  // which the server cannot tell us, so it stays empty
};

constexpr std::array<a_start_error, 13> start_errors{{
    {not_run, sqlcode::server_start_failed},
    {3, sqlcode::database_not_found},
    {4, sqlcode::server_start_code_4},
    {6, sqlcode::communication_error},
    {7, sqlcode::database_name_needed},
    {8, sqlcode::protocol_mismatch},
    {12, sqlcode::server_start_code_12},
    {13, sqlcode::server_start_code_13, true},
    {14, sqlcode::invalid_database},
    {15, sqlcode::server_start_code_15, true},
    {16, sqlcode::server_start_code_16},
    {17, sqlcode::server_start_code_17},
    {255, sqlcode::server_start_code_255},
}};

void i_cs_StartExitError(start_code code, a_request_status& status) {
    const auto* const known = std::ranges::find(start_errors, code, &a_start_error::code);
    if (known != start_errors.end()) {
        request_status_set_error(status, known->error);
        if (known->has_argument) request_status_add_param(status, "");
    } else if (code == refused) {
        record_with_reason(status, sqlcode::database_start_failed, msg::server_start_refused);
    } else {
        record_with_reason(status, sqlcode::database_start_failed, msg::server_start_code, code);
    }
}

// The shared block. The server duplicates both handles out of this process, writes `result` and sets the event.
struct a_start_notice {
    uint32_t version = 1;
    start_code result = started;
    uint16_t unused = 0;
    uint64_t event = 0;
};
static_assert(sizeof(a_start_notice) == 16 && offsetof(a_start_notice, result) == 4 &&
              offsetof(a_start_notice, event) == 8);

uint64_t handle_value(native_handle handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

class StartNotice {
public:
    StartNotice() {
        if (*this) le_put(view_.bytes().data(), a_start_notice{.event = handle_value(event_.handle())});
    }

    explicit operator bool() const { return event_ && view_; }

    [[nodiscard]] std::string server_switch() const {
        return std::string{" \"-hn0,"} + uint32_to_text(os_process_id()).c_str() + ":" +
               uint64_to_text(handle_value(section_.get())).c_str() + "\"";
    }

    // The event comes first, so a server that reports and then ends at once is still heard.
    [[nodiscard]] start_code await(const UniqueHandle& process) const {
        const std::array<HANDLE, 2> notice_or_end{event_.handle(), process.get()};
        const DWORD woken_by = WaitForMultipleObjects(notice_or_end.size(), notice_or_end.data(), FALSE, INFINITE);
        if (woken_by == WAIT_OBJECT_0) return le_get<a_start_notice>(view_.bytes().data()).result;

        DWORD exit_code = 0;
        if (woken_by == WAIT_FAILED || GetExitCodeProcess(process.get(), &exit_code) == FALSE) return not_run;
        return static_cast<start_code>(exit_code);
    }

private:
    Event event_{Event::reset_mode::manual};
    UniqueHandle section_{
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(a_start_notice), nullptr)};
    SectionView view_{section_.get()};
};

start_code run_server(std::string command_line, uint32_t& process_id) {
    const StartNotice notice;
    if (!notice) return not_run;
    command_line += notice.server_switch();

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION created{};
    if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                       nullptr, &startup, &created) == FALSE) {
        return not_run;
    }
    const UniqueHandle process{created.hProcess};
    const UniqueHandle first_thread{created.hThread};

    const start_code code = notice.await(process);
    if (code == started) process_id = created.dwProcessId;
    return code;
}

}  // namespace

worker_result start_server_process(std::string command_line, a_request_status& status, uint32_t& process_id) {
    const start_code code = run_server(std::move(command_line), process_id);
    if (code == started) return worker_result::ok;
    i_cs_StartExitError(code, status);
    return worker_result::error;
}

}  // namespace qv

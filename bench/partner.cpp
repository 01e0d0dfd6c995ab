/*
 * Runs a second copy of this program that serves shared memory and answers the event floor. The
 * parent creates a ready event, starts the copy with its own process id and waits; the copy
 * creates its events and port, starts serving, and only then sets ready. From there one thread
 * replays requests while the main one answers events until the parent ends.
 */
#include "partner.h"

#include <windows.h>

#include <thread>

#include "replay_peer.h"
#include "support/wire/shared_memory.h"

namespace qv::bench {
namespace {

constexpr DWORD start_patience_ms = 30'000;

std::string ready_name(const std::string& name) {
    return "Local\\" + name + "-ready";
}

}  // namespace

int run_partner(const std::string& name, uint32_t parent_id) {
    const Handle parent{OpenProcess(SYNCHRONIZE, FALSE, parent_id)};
    const Handle request{CreateEventA(nullptr, FALSE, FALSE, EventFloor::request_name(name).c_str())};
    const Handle reply{CreateEventA(nullptr, FALSE, FALSE, EventFloor::reply_name(name).c_str())};
    const test::SharedMemoryPort port{name};
    if (!parent || !request || !reply || !port.published()) return 1;

    Replayer replayer;
    std::thread server{[&] {
        while (std::unique_ptr<test::SharedMemoryLink> link = port.accept()) replayer.serve(std::move(link));
    }};
    server.detach();

    const Handle ready{OpenEventA(EVENT_MODIFY_STATE, FALSE, ready_name(name).c_str())};
    if (!ready || !SetEvent(ready.get())) return 1;
    // The wait gives WAIT_OBJECT_0 for a request and the next value up when the parent has ended,
    // which leaves the loop.
    const HANDLE ends[] = {request.get(), parent.get()};
    while (WaitForMultipleObjects(2, ends, FALSE, INFINITE) == WAIT_OBJECT_0) SetEvent(reply.get());
    ExitProcess(0);
}

Partner::Partner(const std::string& name) {
    const Handle ready{CreateEventA(nullptr, TRUE, FALSE, ready_name(name).c_str())};
    char program[MAX_PATH];
    if (!ready || GetModuleFileNameA(nullptr, program, sizeof program) == 0) return;
    std::string command =
        "\"" + std::string{program} + "\" partner " + name + " " + std::to_string(GetCurrentProcessId());
    STARTUPINFOA startup{.cb = sizeof startup};
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return;
    CloseHandle(started.hThread);
    process_ = Handle{started.hProcess};
    // Waiting for the process too means that a partner which ends early gives false at once, not
    // after the full patience.
    const HANDLE either[] = {ready.get(), process_.get()};
    ready_ = WaitForMultipleObjects(2, either, FALSE, start_patience_ms) == WAIT_OBJECT_0;
}

}  // namespace qv::bench

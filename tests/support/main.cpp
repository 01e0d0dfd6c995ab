// The entry of every test program. A crash or a hang leaves the threads' stacks in a file, which tools/run-test
// turns into source lines; getting here at all leaves a mark, by which tools/run-test tells a test that failed from a
// program that Wine never started.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>

namespace {

constexpr int most_frames = 40;
// Ten seconds short of QV_TEST_SECONDS, which leaves time to write the stacks: 60 gives 50,000 ms.
constexpr DWORD hang_limit_ms = (QV_TEST_SECONDS - 10) * 1000;

// Writes the offset within the module, in decimal, so that it does not depend on the load address:
// 0x140001234 in a module at 0x140000000 is "frame 4660".
void write_frame(FILE* out, DWORD64 module_base, DWORD64 address) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(reinterpret_cast<HMODULE>(module_base), path, sizeof path);
    std::fprintf(out, "frame %llu %s\n", address - module_base, path);
}

// Takes the context by value, because unwinding overwrites it with that of each caller in turn.
void write_stack(FILE* out, CONTEXT context) {
    for (int depth = 0; depth < most_frames && context.Rip != 0; ++depth) {
        DWORD64 base = 0;
        if (auto* function = RtlLookupFunctionEntry(context.Rip, &base, nullptr)) {
            // Above the first frame, Rip is a return address, which may already belong to the next
            // source line. One byte less falls within the call.
            write_frame(out, base, depth == 0 ? context.Rip : context.Rip - 1);
            void* handler_data = nullptr;
            DWORD64 frame = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handler_data, &frame, nullptr);
        } else {
            // A function without unwind data is a leaf that has not moved the stack pointer, so
            // its return address is on top of the stack.
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += sizeof(DWORD64);
        }
        // Flushed frame by frame, to keep what is written if a damaged stack makes the next step
        // fault.
        std::fflush(out);
    }
}

FILE* open_report() {
    std::fflush(stdout);
    const char* path = std::getenv("QV_STACKS_FILE");
    FILE* file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    return file != nullptr ? file : stderr;
}

LONG WINAPI report_crash(EXCEPTION_POINTERS* crash) {
    FILE* out = open_report();
    std::fprintf(out, "crashed with exception %08lx\n", crash->ExceptionRecord->ExceptionCode);
    write_stack(out, *crash->ContextRecord);
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI report_hang(void*) {
    Sleep(hang_limit_ms);
    FILE* out = open_report();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{.dwSize = sizeof entry};
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // The snapshot spans the whole system, hence the process check. This thread must not
        // suspend itself, or the report would stop.
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
        const HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, entry.th32ThreadID);
        CONTEXT context{.ContextFlags = CONTEXT_FULL};
        // A running thread has no stable context to read. Nothing resumes it, as the process ends
        // below.
        SuspendThread(thread);
        std::fprintf(out, "hung: thread %lu\n", entry.th32ThreadID);
        if (GetThreadContext(thread, &context)) write_stack(out, context);
    }
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
    return 0;
}

void mark_started() {
    const char* path = std::getenv("QV_STARTED_FILE");
    if (FILE* file = path != nullptr ? std::fopen(path, "wb") : nullptr) std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    mark_started();
    // Unbuffered, since TerminateProcess in the reports discards what the C library still holds.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(report_crash);
    // Closing the handle does not stop the thread; it sleeps on and ends with the process if the
    // tests finish first.
    CloseHandle(CreateThread(nullptr, 0, report_hang, nullptr, 0, nullptr));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

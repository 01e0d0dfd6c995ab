/*
 * Starts a server process for a test and learns its port from the first line that it prints. The
 * constructor hands the process the writing end of a pipe as standard output and blocks until a
 * line or the end of the output arrives. When the start fails, the test fails, process_ stays null
 * and running() is false. Otherwise the process handle is kept until the destructor, which ends
 * the process first.
 */
#include "support/test_server.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

#include <gtest/gtest.h>

#include "support/environment.h"

namespace qv::test {
namespace {

std::string read_line(HANDLE pipe) {
    std::string line;
    char next = 0;
    DWORD count = 0;
    while (ReadFile(pipe, &next, 1, &count, nullptr) && count == 1 && next != '\n') line += next;
    return line;
}

// Why a server gave no greeting: it could not be started, or how it ended.
std::string ending_of(HANDLE process, DWORD start_error) {
    if (process == nullptr) return "It could not be started: error " + std::to_string(start_error);
    DWORD exit_code = 0;
    constexpr DWORD ending_ms = 10'000;
    // The wait gives a server that is just going down time to finish, so that its exit code can be
    // reported.
    if (WaitForSingleObject(process, ending_ms) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &exit_code)) {
        return "It still runs.";
    }
    return "It ended with exit code " + std::to_string(exit_code);
}

std::string next_name() {
    // The counter keeps the names of several servers in one test process apart, also when threads
    // create them.
    static std::atomic<int> servers = 0;
    return unique_name("s" + std::to_string(++servers) + "p");
}

}  // namespace

TestServer::TestServer(const std::string& switches) : name_{next_name()} {
    HANDLE from_server = nullptr;
    HANDLE to_test = nullptr;
    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof inheritable, .bInheritHandle = TRUE};
    CreatePipe(&from_server, &to_test, &inheritable, 0);

    std::string command =
        "\"" + build_path("bin\\qveng10.exe") + "\" -n " + name_ + " -port 0 " + switches + " " + name_ + ".db";
    STARTUPINFOA startup{.cb = sizeof startup,
                         .dwFlags = STARTF_USESTDHANDLES,
                         .hStdOutput = to_test,
                         .hStdError = GetStdHandle(STD_ERROR_HANDLE)};
    PROCESS_INFORMATION process{};
    DWORD start_error = 0;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        process_ = process.hProcess;
        CloseHandle(process.hThread);
    } else {
        // Saved at once, because later system calls may overwrite the last error.
        start_error = GetLastError();
    }
    // The test must give up its own writing end, or read_line() would wait forever for a server
    // that ended without a greeting.
    CloseHandle(to_test);
    const std::string greeting = read_line(from_server);
    CloseHandle(from_server);
    // "ready on port 49200" sets port_ to 49200; without a match it stays 0. ending_of() is
    // evaluated only on failure, so a good start never waits for it.
    EXPECT_EQ(std::sscanf(greeting.c_str(), "ready on port %hu", &port_), 1) << command << " said: " << greeting << "\n"
                                                                             << ending_of(process_, start_error);
}

TestServer::~TestServer() {
    if (process_ == nullptr) return;
    kill();
    CloseHandle(process_);
}

void TestServer::kill() {
    TerminateProcess(process_, EXIT_FAILURE);
    // TerminateProcess only begins the ending. The handle stays open, so running() and the
    // destructor can still use it.
    WaitForSingleObject(process_, INFINITE);
}

bool TestServer::running() const {
    // A timeout of zero only polls: WAIT_TIMEOUT means that the process has not ended.
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::string TestServer::login() const {
    return "UID=dba;PWD=test-password;IgnoreCache=YES;ENG=" + name_;
}

std::string TestServer::connection_string() const {
    return login() + ";LINKS=tcpip(Host=127.0.0.1;Port=" + std::to_string(port_) + ";DoBroadcast=NONE)";
}

}  // namespace qv::test

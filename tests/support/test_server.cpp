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

std::string next_name() {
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
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        process_ = process.hProcess;
        CloseHandle(process.hThread);
    }
    CloseHandle(to_test);
    const std::string greeting = read_line(from_server);
    CloseHandle(from_server);
    EXPECT_EQ(std::sscanf(greeting.c_str(), "ready on port %hu", &port_), 1) << command << " said: " << greeting;
}

TestServer::~TestServer() {
    if (process_ == nullptr) return;
    kill();
    CloseHandle(process_);
}

void TestServer::kill() {
    TerminateProcess(process_, EXIT_FAILURE);
    WaitForSingleObject(process_, INFINITE);
}

std::string TestServer::login() const {
    return "UID=dba;PWD=test-password;IgnoreCache=YES;ENG=" + name_;
}

std::string TestServer::connection_string() const {
    return login() + ";LINKS=tcpip(Host=127.0.0.1;Port=" + std::to_string(port_) + ";DoBroadcast=NONE)";
}

}  // namespace qv::test

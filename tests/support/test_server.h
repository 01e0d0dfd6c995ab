#pragma once

#include <cstdint>
#include <string>

namespace qv::test {

// A process of qveng10.exe with an empty database in the test's directory, reached by shared memory and on a free TCP
// port. It is the default server only with the switch -default. It ends with this object; declare it before the client.
class TestServer {
public:
    // More switches for its command line.
    explicit TestServer(const std::string& switches = {});
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;
    ~TestServer();

    // Ends the process at once, in whatever it is doing.
    void kill();

    // False once its process has ended.
    [[nodiscard]] bool running() const;

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] uint16_t port() const { return port_; }

    // A user, a password and the server's name, without a link: shared memory is used.
    [[nodiscard]] std::string login() const;

    // login(), and TCP/IP straight to the server's port.
    [[nodiscard]] std::string connection_string() const;

private:
    std::string name_;
    uint16_t port_ = 0;
    void* process_ = nullptr;
};

}  // namespace qv::test

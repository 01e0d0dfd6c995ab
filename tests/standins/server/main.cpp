// The test server: the server's side of the protocol, with SQLite running the SQL. It is never shipped.
#include <windows.h>

#include <cstdio>
#include <string_view>

#include "network.h"
#include "server.h"

namespace qv::test {
namespace {

constexpr const char* usage =
    "qveng10 [SWITCH...] [DATABASE-FILE...]\n"
    "  -n NAME            the server's name; by default that of its first database\n"
    "  -port PORT         serve TCP/IP on this port (0: any free one)\n"
    "  -discovery         answer searches on the default UDP port\n"
    "  -password TEXT     refuse logins with another password\n"
    "  -liveness SECONDS  the liveness time-out, whatever the client proposes\n"
    "  -protocol MINOR    the protocol's minor version\n";

bool read_command_line(Server& server, std::vector<std::string> arguments) {
    Settings& settings = server.settings;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&] { return ++i < arguments.size() ? arguments[i] : ""; };
        if (argument == "-n")
            settings.name = lower_case(value());
        else if (argument == "-port")
            settings.port = std::atoi(value().c_str());
        else if (argument == "-discovery")
            settings.discovery = true;
        else if (argument == "-password")
            settings.password = value();
        else if (argument == "-liveness")
            settings.liveness_seconds = std::atoi(value().c_str());
        else if (argument == "-protocol")
            settings.protocol_minor = std::atoi(value().c_str());
        else if (argument.starts_with('-'))
            return false;
        else
            server.add_database(argument);
    }
    const std::vector<std::string> databases = server.database_names();
    if (settings.name.empty() && !databases.empty()) settings.name = databases.front();
    return !settings.name.empty();
}

}  // namespace
}  // namespace qv::test

int main(int argc, char** argv) {
    using namespace qv::test;
    static Server server{{}};
    if (!read_command_line(server, {argv + 1, argv + argc})) {
        std::fputs(usage, stderr);
        return EXIT_FAILURE;
    }
    if (server.settings.port && !start_network(server)) {
        std::fputs("The port is taken.\n", stderr);
        return EXIT_FAILURE;
    }
    std::printf("ready on port %u\n", server.settings.port.value_or(0));
    std::fflush(stdout);
    Sleep(INFINITE);
}

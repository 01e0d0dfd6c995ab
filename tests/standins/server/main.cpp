// The test server: the server's side of the protocol, with SQLite running the SQL. It is never shipped.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "database.h"
#include "link_end.h"
#include "local.h"
#include "network.h"
#include "server.h"
#include "tls_link.h"

namespace qv::test {
namespace {

constexpr const char* usage =
    "qveng10 [SWITCH...] [DATABASE-FILE [-n NAME] [-ek KEY]]...\n"
    "  -n NAME            the server's name. Without one it takes its first database's, and -default is implied\n"
    "  -default           become the default server, unless there is one\n"
    "  -ga                stop each of these databases with its last client, and the server with its last database\n"
    "  -ha                started by a connect, which makes no difference here\n"
    "  -hnNOTICE          where to tell the client that started the server how that went\n"
    "  -port PORT         serve TCP/IP on this port (0: any free one)\n"
    "  -discovery         answer searches on the default UDP port\n"
    "  -password TEXT     refuse logins with another password\n"
    "  -liveness SECONDS  the liveness time-out, whatever the client proposes\n"
    "  -protocol MINOR    the protocol's minor version\n"
    "  -rsa FILE          accept RSA TLS with the certificate chain and private key in this file\n"
    "  -ecc FILE          likewise for ECC TLS\n"
    "  -record FILE       append the bytes that come in over TLS to this file\n"
    "  -kerberos NAME     take Kerberos logins as this principal, with the keys of the default keytab\n"
    "  -end-after TEXT    end a link right behind each reply that holds this text, as -end-by says\n"
    "  -end-by WAY        close (the default), reset once the client has all of the reply (TCP/IP only), exit,\n"
    "                     or spoil: follow it with a packet that the client cannot take (shared memory only)\n"
    "  -fail CODE         do not start, and report this code\n"
    "  -exit CODE         end at once with this exit code, and report nothing\n"
    "The command line is appended to the file that the variable QVENG_JOURNAL names.\n";

namespace start_result {
enum : uint16_t { started = 0, refused = 2, no_such_database = 3, link_failed = 6, bad_command_line = 255 };
}

// What the arguments ask for. Any result but started keeps the server from starting and is what
// gets reported.
struct CommandLine {
    Settings settings;
    std::vector<DatabaseFile> databases;
    std::optional<std::string> notice;
    uint16_t result = start_result::started;
};

// An unknown way fails the command line.
link_end link_end_or_failure(CommandLine& line, const std::string& name) {
    const std::optional<link_end> way = link_end_named(name);
    if (!way) line.result = start_result::bad_command_line;
    return way.value_or(link_end::close);
}

// value moves on to the next argument, so only a switch that takes one calls it. False for an
// unknown switch.
bool read_switch(CommandLine& line, const std::string& name, const std::function<std::string()>& value) {
    Settings& settings = line.settings;
    // Text that is no number gives 0, as does a missing value, so a bare -port at the end asks for
    // any free port.
    const auto number = [&] { return std::atoi(value().c_str()); };
    // -n and -ek apply to the database file before them; ahead of the first file, -n names the
    // server. In "-n s a.db -n x" the server is s and the database x. -exit ends the process right
    // here, with the arguments behind it unread.
    const std::map<std::string, std::function<void()>> switches{
        {"-n", [&] { (line.databases.empty() ? settings.name : line.databases.back().name) = lower_case(value()); }},
        {"-ek", [&] { line.databases.back().key = value(); }},
        {"-default", [&] { settings.default_server = true; }},
        {"-ga", [&] { settings.auto_stop = true; }},
        {"-ha", [] {}},
        {"-port", [&] { settings.port = number(); }},
        {"-discovery", [&] { settings.discovery = true; }},
        {"-password", [&] { settings.password = value(); }},
        {"-liveness", [&] { settings.liveness_seconds = number(); }},
        {"-protocol", [&] { settings.protocol_minor = number(); }},
        {"-rsa", [&] { settings.certificates[Terms::rsa_tls] = value(); }},
        {"-ecc", [&] { settings.certificates[Terms::ecc_tls] = value(); }},
        {"-record", [&] { settings.tls_record = value(); }},
        {"-kerberos", [&] { settings.kerberos_principal = value(); }},
        {"-end-after", [&] { settings.end_marker = value(); }},
        {"-end-by", [&] { settings.end_by = link_end_or_failure(line, value()); }},
        {"-fail", [&] { line.result = number(); }},
        {"-exit", [&] { std::exit(number()); }},
    };
    // -ek writes to the last database, so there has to be one before its action is called.
    if (!switches.contains(name) || (name == "-ek" && line.databases.empty())) return false;
    switches.at(name)();
    return true;
}

CommandLine read_command_line(const std::vector<std::string>& arguments) {
    CommandLine line;
    // The lambda below moves i as well, so a switch and its value take one round.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Tested before the other switches because its value is attached: "-hn0,1234:88" gives
        // "0,1234:88".
        if (argument.starts_with("-hn")) {
            line.notice = argument.substr(3);
        } else if (!argument.starts_with('-')) {
            line.databases.push_back({argument});
        } else if (!read_switch(line, argument, [&] { return ++i < arguments.size() ? arguments[i] : ""; })) {
            // Reading goes on, so that a notice further along is still found and the client hears
            // of the failure.
            line.result = start_result::bad_command_line;
        }
    }
    return line;
}

// The order counts: databases come first, since the server may take its name from them, and shared
// memory then publishes that name. Each database is opened here only to see that it can be, which
// creates a missing file, and is closed again at once.
uint16_t start(Server& server, const std::vector<DatabaseFile>& databases) {
    Settings& settings = server.settings;
    for (DatabaseFile file : databases) {
        if (!Database::open(file.path)) return start_result::no_such_database;
        file.auto_stop = settings.auto_stop;
        server.add_database(file);
    }
    if (settings.name.empty()) {
        if (databases.empty()) return start_result::bad_command_line;
        settings.name = server.database_names().front();
        settings.default_server = true;
    }
    // The first failure stops the rest. Threads that already run are left alone, since main ends
    // the process on any result but started.
    if (!start_shared_memory(server) || !prepare_tls(server) || !prepare_link_ends(settings)) {
        return start_result::refused;
    }
    return !settings.port || start_network(server) ? start_result::started : start_result::link_failed;
}

}  // namespace
}  // namespace qv::test

int main(int argc, char** argv) {
    using namespace qv::test;
    // Written before the arguments are read, since -exit ends the process while they are.
    if (const char* journal = std::getenv("QVENG_JOURNAL")) {
        std::ofstream{journal, std::ios::app | std::ios::binary} << GetCommandLineA() << '\n';
    }

    const CommandLine line = read_command_line({argv + 1, argv + argc});
    // Detached threads keep references to the server, so it has to last as long as the process.
    static Server server{line.settings};
    const uint16_t result = line.result != start_result::started ? line.result : start(server, line.databases);
    if (line.notice) {
        give_start_notice(*line.notice, result);
    } else if (result == start_result::started) {
        // The port really bound, since start_network replaces a 0; without TCP/IP this prints 0.
        std::printf("ready on port %u\n", server.settings.port.value_or(0));
        // Output to a pipe is buffered, and without the flush the line would stay there while this
        // thread sleeps.
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "The start failed with code %u.\n%s", result, usage);
    }
    // Skips the destructors, since threads that already started may still use the server.
    if (result != start_result::started) std::_Exit(EXIT_FAILURE);
    // Serving happens on the other threads; returning from main would end them.
    Sleep(INFINITE);
}

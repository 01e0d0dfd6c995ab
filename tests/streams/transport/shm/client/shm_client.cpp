// A client in a process of its own, for tests that play the server's side of shared memory themselves. It connects
// with its first argument and runs each further one as a statement, where a number N stands for a query of N bytes. It
// prints each SQLCODE on a line of its own, and stops after the first error.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qvlib.h"

namespace {

std::string statement_from(const std::string& argument) {
    constexpr std::string_view frame = "SELECT ''";
    if (argument.empty() || argument.find_first_not_of("0123456789") != std::string::npos) return argument;
    const size_t size = std::strtoul(argument.c_str(), nullptr, 10);
    return "SELECT '" + std::string(size > frame.size() ? size - frame.size() : 0, 'x') + "'";
}

void report(const SQLCA& sqlca) {
    std::printf("%ld\n", static_cast<long>(sqlca.sqlcode));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    SQLCA sqlca{};
    if (argc < 2 || db_init(&sqlca) == 0) return EXIT_FAILURE;
    db_string_connect(&sqlca, argv[1]);
    report(sqlca);
    for (int at = 2; at < argc && sqlca.sqlcode >= 0; ++at) {
        dbpp_execute_imm(&sqlca, statement_from(argv[at]).c_str(), 0);
        report(sqlca);
    }
    if (sqlca.sqlcode >= 0) dbpp_disconnect(&sqlca, nullptr);
    db_fini(&sqlca);
    return EXIT_SUCCESS;
}

#include "control.h"

#include "database.h"

namespace qv::test {
namespace {

constexpr uint32_t server_flags = 0x0101;

const Status already_running{-77, "08W08", "A database of that name is running"};
const Status cannot_open{-83, "08W10", "The database file cannot be opened"};
const Status not_running{-83, "08W10", "The database is not running"};
const Status still_in_use{-109, "08W06", "Other clients are still connected"};

Items start_database(Server& server, const std::string& connection_string) {
    std::map<std::string, std::string> pairs = parse_pairs(connection_string);
    if (!Database::open(pairs["dbf"])) return Items{}.status(cannot_open);
    const DatabaseFile database{pairs["dbf"], pairs["dbn"], pairs["dbkey"], lower_case(pairs["astop"]) == "true"};
    return server.add_database(database) ? Items{}.success() : Items{}.status(already_running);
}

Items reply_to(stop_outcome outcome) {
    switch (outcome) {
        case stop_outcome::stopped: return Items{}.success();
        case stop_outcome::in_use: return Items{}.status(still_in_use);
        case stop_outcome::not_running: return Items{}.status(not_running);
        default: return {};
    }
}

}  // namespace

bool is_control_request(const Item& item) {
    return item.tag == request::find_server || item.tag == request::start_database ||
           item.tag == request::stop_server || item.tag == request::stop_database;
}

Items answer_control_request(Server& server, const Channel& client, Request request) {
    const Item first = request.take();
    const bool unconditional = first.at<uint8_t>() != 0;
    switch (first.tag) {
        case request::start_database: return start_database(server, first.data);
        case request::stop_server: return reply_to(server.stop(client, unconditional));
        case request::stop_database: return reply_to(server.stop_database(request.take().data, client, unconditional));
        default: return Items{}.success({{slot::server_flags, server_flags}});
    }
}

}  // namespace qv::test

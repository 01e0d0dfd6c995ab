// One client of the test server, over any link. The calling thread receives, so that it notices a cancel while a second
// thread runs the request; a third sends the liveness packets.
#pragma once

#include <condition_variable>
#include <deque>

#include "server.h"
#include "sql_session.h"

namespace qv::test {

class Connection {
public:
    Connection(Server& server, std::unique_ptr<Link> link) : server_{server}, channel_{std::move(link)} {}

    // Returns when the client has gone.
    void serve();

private:
    bool agree_on_terms();
    void receive_requests();
    void answer_requests();
    void keep_alive();
    Incoming next_work();
    Items answer(Request request);
    Items answer_in_session(Request request);
    void end_process_if_asked() const;
    Items log_in(Request& request);

    Server& server_;
    Channel channel_;
    std::optional<SqlSession> session_;

    std::mutex lock_;  // guards the rest
    std::condition_variable changed_;
    std::deque<Incoming> work_;
    std::shared_ptr<Database> database_;
    bool ended_ = false;
};

}  // namespace qv::test

// The login as the Windows user: NTLM tokens go back and forth until the server gives its verdict.
#include <algorithm>

#include "connect/login_steps.h"
#include "request/frame.h"
#include "security/login/ntlm.h"

namespace qv {
namespace {

// Room for the package's longest token, and the token in it.
class TokenBuffer {
public:
    // The token is then all of the room, and zero.
    [[nodiscard]] bool allocate(size_t size) {
        length_ = size;
        return room_.grow(size);
    }

    [[nodiscard]] Bytes token() const { return {room_.data(), length_}; }

    // False when it is too long.
    [[nodiscard]] bool assign(Bytes token) {
        if (token.size() > room_.size()) return false;
        std::ranges::copy(token, room_.begin());
        length_ = token.size();
        return true;
    }

    // For a token to be written in place, whose length is then set.
    [[nodiscard]] MutableBytes cleared_room() {
        std::ranges::fill(room_, 0);
        return {room_.data(), room_.size()};
    }
    void set_length(size_t length) { length_ = length; }

private:
    TryVector<uint8_t> room_;
    size_t length_ = 0;
};

// Each side's message is the same three items: a value of the server's, the server's token and the client's.
class IntegratedLogin {
public:
    explicit IntegratedLogin(const a_login& login)
        : login_{login}, connection_{login.connection}, status_{login.status} {}

    [[nodiscard]] worker_result run(bool& done) {
        if (!prepare() || !make_token()) return record_error(status_, sqlcode::integrated_login_failed);

        worker_result result = exchange_tokens();
        if (result == worker_result::ok) result = read_login_verdict(login_, item_);
        done = result == worker_result::ok && package_done_;
        return i_cs_FinishReply(connection_, status_, result);
    }

private:
    [[nodiscard]] bool prepare() {
        return ntlm_.load() && server_token_.allocate(ntlm_.max_token_size()) &&
               client_token_.allocate(ntlm_.max_token_size());
    }

    [[nodiscard]] bool make_token() {
        const std::optional<NtlmStep> step = ntlm_.step(server_token_.token(), client_token_.cleared_room());
        if (!step) return false;
        client_token_.set_length(step->token_length);
        package_done_ = step->done;
        return true;
    }

    // Leaves the last item of the server in `item_`, which should be the first of its verdict.
    [[nodiscard]] worker_result exchange_tokens() {
        ItemWriter out{connection_, status_};
        put_login_string(out, login_);
        for (;;) {
            worker_result result = i_cs_PutSecurityToken(out).send();
            if (result == worker_result::ok) result = i_cs_GetSecurityToken();
            if (result != worker_result::ok || !at_token() || package_done_) return result;

            if (!make_token()) return abandon_reply();
            if (client_token_.token().empty()) return worker_result::ok;
        }
    }

    ItemWriter& i_cs_PutSecurityToken(ItemWriter& out) const {
        std::array<uint8_t, sizeof server_value_> value;
        le_put(value.data(), server_value_);
        for (const Bytes data : {Bytes{value}, server_token_.token(), client_token_.token()}) put_token(out, data);
        return out;
    }

    // Stops after the third item, or at the first that is no token.
    [[nodiscard]] worker_result i_cs_GetSecurityToken() {
        worker_result result = i_cs_ReceiveItem(connection_, status_, item_);
        if (result != worker_result::ok || !at_token()) return result;
        result = i_cs_ItemNumber(connection_, item_, item_tag::security_token, server_value_);

        for (TokenBuffer* buffer : {&server_token_, &client_token_}) {
            if (result == worker_result::ok) result = i_cs_ReceiveItem(connection_, status_, item_);
            if (result != worker_result::ok || !at_token()) break;
            result = read_token(login_, item_, [&](Bytes token) {
                return buffer->assign(token) ? worker_result::ok : i_cs_ProtocolErrorP(connection_);
            });
        }
        return result;
    }

    [[nodiscard]] bool at_token() const { return item_.tag == item_tag::security_token; }

    [[nodiscard]] worker_result abandon_reply() {
        const pres_result discarded = SQLPresReSync(connection_.stream(), resync::after_error);
        return discarded == pres_result::ok ? worker_result::runtime_failure
                                            : i_cs_HandleSQLPresError(connection_, status_, discarded);
    }

    const a_login& login_;
    c_client_connection& connection_;
    a_request_status& status_;

    SspiLogin ntlm_;
    bool package_done_ = false;
    uint32_t server_value_ = 0;
    TokenBuffer server_token_;
    TokenBuffer client_token_;
    a_item item_;
};

}  // namespace

worker_result i_cs_IntegratedLogin(const a_login& login, bool& done) {
    return IntegratedLogin{login}.run(done);
}

}  // namespace qv

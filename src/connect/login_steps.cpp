/*
 * Holds the items and reply steps that the ways to log in have in common, and the password login,
 * which is one round trip made of them. The writers return the ItemWriter so that calls can be
 * chained.
 */
#include "connect/login_steps.h"

#include "request/frame.h"

namespace qv {

ItemWriter& put_login_string(ItemWriter& out, const a_login& login) {
    return out.text(item_tag::login, login.login_string, scrambling::on);
}

ItemWriter& put_login_request(ItemWriter& out, const a_login& login) {
    return put_login_string(out, login).put(item_tag::connection_number, uint32_t{0});
}

ItemWriter& put_token(ItemWriter& out, Bytes token) {
    return out.bytes(item_tag::security_token, token, scrambling::on);
}

worker_result read_token(const a_login& login, const a_item& item,
                         const std::function<worker_result(Bytes token)>& use) {
    TryVector<char> terminated;
    const worker_result result = i_cs_ReadText(login.connection, login.status, item, terminated);
    // The text is read with a terminating zero, which is not part of the token: 6 characters read
    // give a token of 5 bytes. The token points into a local buffer, so `use` must copy what it
    // wants to keep.
    return result == worker_result::ok ? use(bytes_of({terminated.data(), terminated.size() - 1})) : result;
}

worker_result read_login_verdict(const a_login& login, const a_item& first_item) {
    constexpr uint32_t login_flag_bit = 0x1;
    c_client_connection& connection = login.connection;

    const worker_result numbered =
        i_cs_ItemNumber(connection, first_item, item_tag::connection_number, connection.connection_number);
    if (numbered != worker_result::ok) return numbered;
    const worker_result verdict = i_cs_GetStatus(connection, login.status);
    // A refusal that leaves the stream in step does not stop here, since its counts still follow
    // and have to be read.
    if (!in_step(verdict)) return verdict;

    uint32_t flags = 0;
    const worker_result counted = i_cs_ReadCounts(connection, login.status, {{count_slot::login_flags, flags}});
    if (!in_step(counted)) return counted;
    // Reached only when the whole verdict was read; earlier exits leave the caller's flag alone.
    // Flags of 0x3 give true, 0x2 gives false.
    login.login_flag = (flags & login_flag_bit) != 0;
    return verdict;
}

worker_result i_cs_LoginRequest(const a_login& login) {
    const auto read_reply = [&login] {
        a_item item;
        // read_login_verdict() expects its first item to be read already, because the token logins
        // must look at that item to tell a token from a verdict.
        const worker_result received = i_cs_ReceiveItem(login.connection, login.status, item);
        return received == worker_result::ok ? read_login_verdict(login, item) : received;
    };
    return exchange_items(
        login.connection, login.status, [&login](ItemWriter& out) { put_login_request(out, login); }, read_reply);
}

}  // namespace qv

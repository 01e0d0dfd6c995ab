/*
 * Hands items to the presentation layer for as long as the stored result is ok. Each put, and the
 * sync point in send, passes its outcome through check, which stores it as a worker result; the
 * guards then skip later steps, so send returns the earlier failure instead of ending the request.
 */
#include "request/item_writer.h"

#include "request/failure.h"

namespace qv {

ItemWriter& ItemWriter::bytes(item_tag tag, Bytes data, scrambling mode) {
    if (ok()) check(SQLPresPutBytes(connection_.stream(), tag, data, mode));
    return *this;
}

ItemWriter& ItemWriter::text(item_tag tag, std::string_view text, scrambling mode) {
    return bytes(tag, bytes_of(text), mode);
}

ItemWriter& ItemWriter::text(item_tag tag, const char* text, scrambling mode) {
    return bytes(tag, bytes_of(text != nullptr ? text : ""), mode);
}

ItemWriter& ItemWriter::joined(item_tag tag, Bytes first, Bytes second) {
    if (ok()) check(SQLPresPutJoined(connection_.stream(), tag, first, second));
    return *this;
}

worker_result ItemWriter::send() {
    if (ok()) check(SQLPresSyncPoint(connection_.stream()));
    return result_;
}

// SQLPresPutItem sets the span just on success, so it stays empty otherwise.
MutableBytes ItemWriter::reserve(item_tag tag, uint8_t size) {
    MutableBytes data;
    if (ok()) check(SQLPresPutItem(connection_.stream(), tag, size, data));
    return data;
}

void ItemWriter::check(pres_result result) {
    result_ = i_cs_CheckSQLPres(connection_, status_, result);
}

}  // namespace qv

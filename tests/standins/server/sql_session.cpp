/*
 * Answers the request messages of one client against its database. A message is walked part by
 * part: the first item of a part picks a handler, which takes the items that belong to it and
 * appends to one shared reply. An error sets a flag that makes the rest of the message go by
 * unanswered, except for the deferred requests, which run regardless and add nothing to the reply.
 * Statements and cursors live in maps under ids that count up from 1, so 0 can stand for none.
 */
#include "sql_session.h"

#include <utility>

namespace qv::test {
namespace {

// Stands for the statement prepared last, whose id the client can't know yet when it sends the
// prepare and its use in one message.
constexpr uint32_t just_prepared = 0xFFFF'FFFF;
constexpr uint32_t description_complete = 0x01;
constexpr uint32_t cursor_is_gone = 0x10000;
constexpr uint16_t absolute_fetch = 0x01;
constexpr uint32_t forward_only_open = 0x4000;

constexpr int32_t cannot_prepare = -131;
constexpr int32_t cannot_run = -300;

const Status no_such_cursor{-180, "24501", "The cursor is not open"};
const Status no_current_row{-197, "24503", "The cursor is on no row"};
const Status no_such_statement{cannot_run, "40000", "The statement is not prepared"};
const Status unknown_request{cannot_run, "40000", "The test server does not serve this request"};

bool is_deferred(uint8_t code) {
    return code == request::time_zone || code == request::drop_statement || code == request::position ||
           code == request::close_by_name || code == request::bindings;
}

}  // namespace

Items SqlSession::answer(Request request) {
    failed_ = false;
    while (!request.at_end()) {
        const Item first = request.take();
        if (is_deferred(first.tag)) {
            serve_deferred(first, request);
        } else if (!failed_) {
            serve_part(first, request);
        }
    }
    return std::exchange(reply_, {});
}

void SqlSession::serve_deferred(const Item& item, Request& request) {
    // The lookup is done for every deferred item, but only position uses it. A time_zone item
    // matches no case below and has no effect.
    const auto cursor = cursors_.find(item.at<uint32_t>());
    switch (item.tag) {
        case request::drop_statement: statements_.erase(item.at<uint32_t>()); break;
        case request::close_by_name:
            std::erase_if(cursors_, [&](const auto& entry) { return entry.second.name == item.data; });
            break;
        case request::position:
            if (cursor != cursors_.end()) cursor->second.report_movement(item.at<uint16_t>(4));
            break;
        case request::bindings: bind(item, request); break;
    }
}

void SqlSession::serve_part(const Item& first, Request& request) {
    switch (first.tag) {
        case request::prepare: return prepare(first, request);
        case request::describe_output:
        case request::describe_input: return describe(first);
        case request::execute:
        case request::execute_immediate: return execute(first, request);
        case request::open: return open(first, request);
        case request::close:
        case request::fetch:
        case request::prefetch:
        case request::get_data:
        case request::put:
        case request::update:
        case request::delete_row:
        case request::describe_cursor_output:
        case request::describe_cursor_input: return serve_cursor(first, request);
        case request::set_option:
        case request::get_option: return serve_option(first, request);
        case request::commit:
        case request::commit_second_form:
        case request::rollback:
            if (!database_->end_transaction(first.tag != request::rollback))
                return fail(database_error(cannot_run, "40000"));
            reply_.success();
            break;
        case request::check_cursor:
            reply_.success({{slot::cursor_state, cursors_.contains(first.at<uint32_t>()) ? 0 : cursor_is_gone}});
            break;
        case request::ping: reply_.item(request::ping); break;
        case request::char_charset:
        case request::nchar_charset:
        case request::disconnect: reply_.success(); break;
        default: fail(unknown_request);
    }
}

void SqlSession::fail(const Status& error) {
    reply_.status(error);
    failed_ = true;
}

Status SqlSession::database_error(int32_t sqlcode, const char* sqlstate) const {
    return {sqlcode, sqlstate, database_->error_text(), {database_->error_text().substr(0, 200)}};
}

const Statement* SqlSession::find_statement(uint32_t id) const {
    // A failed prepare leaves the last id as it was, but it also makes answer skip the later parts
    // of that message, so they don't reach an older statement through it. Before the first prepare
    // the id is 0, which finds nothing. The pointer holds until that statement is dropped.
    const auto found = statements_.find(id == just_prepared ? last_statement_id_ : id);
    return found != statements_.end() ? &found->second : nullptr;
}

void SqlSession::prepare(const Item& first, Request& request) {
    // The option has no effect here, but it must be taken, or answer would read it as the next
    // part.
    if (request.next_is(tag::prepare_option)) request.take();
    std::optional<Statement> statement = database_->prepare(first.data);
    if (!statement) {
        reply_.number(tag::statement_id, uint32_t{0});
        return fail(database_error(cannot_prepare, "42W04"));
    }
    reply_.number(tag::statement_details, static_cast<uint16_t>(statement->parameter_count), uint16_t{0});
    statements_.emplace(++last_statement_id_, std::move(*statement));
    reply_.number(tag::statement_id, last_statement_id_).success();
}

void SqlSession::describe(const Item& first) {
    const Statement* statement = find_statement(first.at<uint32_t>());
    if (statement == nullptr) {
        reply_.end();
        return fail(no_such_statement);
    }
    const bool output = first.tag == request::describe_output;
    // Inputs are described by default columns, one for each parameter: a statement with two
    // parameters gets two.
    for (const Column& column : output ? statement->columns : std::vector<Column>(statement->parameter_count)) {
        describe_column(reply_, column);
    }
    reply_.end().success({{slot::reply_flags, description_complete}});
}

void SqlSession::execute(const Item& first, Request& request) {
    const std::vector<Descriptor> outputs = request.take_descriptors();
    std::optional<Status> status;
    std::optional<Statement> statement;
    if (first.tag == request::execute_immediate) {
        statement = database_->prepare(first.data);
        if (!statement) status = database_error(cannot_prepare, "42W04");
    } else if (const Statement* prepared = find_statement(first.at<uint32_t>())) {
        statement = *prepared;
    } else {
        status = no_such_statement;
    }

    uint32_t rows = 0;
    // take_rows empties this part before the first pass, so even with a status set above, the
    // request is left at the next part. It gives at least one row, so a statement without
    // parameters runs once. If the third of five rows fails, the loop ends there and the count
    // covers the first two.
    for (const Row& parameters : request.take_rows()) {
        if (status) break;
        const std::optional<Outcome> outcome = database_->run(*statement, parameters);
        if (!outcome) {
            status = database_error(cannot_run, "40000");
        } else if (outputs.empty() || statement->columns.empty()) {
            rows += outcome->changed_rows;
        } else if (outcome->rows.empty()) {
            status = row_not_found;
        } else {
            const Row& row = outcome->rows.front();
            // Outputs beyond the row's columns get a default value: three outputs for two columns
            // take row[0], row[1] and Value{}.
            for (size_t i = 0; i < outputs.size(); ++i)
                encode_value(reply_, terms_, outputs[i], i < row.size() ? row[i] : Value{});
            reply_.end_row();
            ++rows;
        }
    }

    reply_.end().number(tag::cursor_id, uint32_t{0});
    if (status)
        reply_.record(*status).end();
    else
        reply_.item(tag::success);
    reply_.counts({{slot::rows, rows}});
    // A status that isn't negative is reported too, but the later parts of the message still run.
    failed_ = status && status->sqlcode < 0;
}

void SqlSession::open(const Item& first, Request& request) {
    const std::string name = request.take().data;
    // take_rows never gives an empty list, so front is valid even when no parameters were sent.
    const Row parameters = request.take_rows().front();
    const Statement* query = find_statement(first.at<uint32_t>());
    std::optional<Cursor> cursor = query != nullptr ? Cursor::open(*database_, *query, parameters) : std::nullopt;
    // The counter moves only when the cursor has opened, so the id written here is the one it is
    // stored under at the end.
    reply_.number(tag::cursor_id, cursor ? ++last_cursor_id_ : 0);
    if (!cursor) return fail(query != nullptr ? database_error(cannot_run, "40000") : no_such_statement);

    reply_.success({{slot::rows, cursor->row_count()},
                    {slot::columns, static_cast<uint32_t>(cursor->columns().size())},
                    {slot::open_flags, first.at<uint32_t>(6)}});
    cursor->name = name;
    cursor->forward_only = (first.at<uint32_t>(6) & forward_only_open) != 0;
    cursors_.emplace(last_cursor_id_, std::move(*cursor));
}

void SqlSession::bind(const Item& first, Request& request) {
    const auto cursor = cursors_.find(first.at<uint32_t>());
    // Each binding is followed by its descriptor. The pairs are taken even when the cursor is
    // gone, to keep the request in step, and the item that ends the list is taken with them.
    for (Item item = request.take(); item.tag == tag::binding; item = request.take()) {
        const Descriptor descriptor{request.take()};
        if (cursor != cursors_.end()) cursor->second.bind(item.at<uint16_t>(), descriptor);
    }
}

void SqlSession::serve_cursor(const Item& first, Request& request) {
    const auto found = cursors_.find(first.at<uint32_t>());
    if (found == cursors_.end()) {
        // Replies to the other requests start with a list, so there the error has to come behind
        // the list's end.
        const bool tail_only =
            first.tag == request::close || first.tag == request::update || first.tag == request::delete_row;
        if (!tail_only) reply_.end();
        return fail(no_such_cursor);
    }
    Cursor& cursor = found->second;
    switch (first.tag) {
        case request::fetch:
            return cursor.fetch(reply_, terms_, (first.at<uint16_t>(10) & absolute_fetch) != 0, first.at<int32_t>(4),
                                first.at<uint16_t>(8));
        case request::prefetch:
            // An option that was never set reads as empty text here, so the comparison is false.
            return cursor.prefetch(reply_, terms_, first.at<uint16_t>(10), options_["end_of_prefetch"] == "row");
        case request::get_data: return get_data(cursor, first, request);
        // The output columns are listed first and then share the tail of the input case, whose own
        // list is empty.
        case request::describe_cursor_output:
            for (const Column& column : cursor.columns()) describe_column(reply_, column);
            [[fallthrough]];
        case request::describe_cursor_input: reply_.end().success({{slot::reply_flags, description_complete}}); break;
        case request::close:
            cursors_.erase(found);
            reply_.success();
            break;
        default: change_rows(cursor, first, request);
    }
}

// The second variable, when there is one, gets the value's whole length.
void SqlSession::get_data(Cursor& cursor, const Item& first, Request& request) {
    const Descriptor target{request.take()};
    const Descriptor second{request.take()};
    const Row* row = cursor.current_row();
    // Columns count from 1 in the request, so 1 becomes 0. A column of 0 wraps to the largest
    // size_t and is refused by the check below, as is one past the last.
    const size_t column = first.at<uint16_t>(8) - size_t{1};
    if (row == nullptr || column >= cursor.columns().size()) {
        reply_.end();
        return fail(no_current_row);
    }
    const Value& value = (*row)[column];
    const auto length = static_cast<uint32_t>(value.bytes.size());
    // The length goes out before the value, although its descriptor came second. It is filled in
    // as integer, real and text alike.
    encode_value(reply_, terms_, second, {bridge_integer, length, static_cast<double>(length), std::to_string(length)});
    encode_value(reply_, terms_, target, value, first.at<uint32_t>(4));
    reply_.end().success({{slot::rows, length}});
}

void SqlSession::change_rows(Cursor& cursor, const Item& first, Request& request) {
    uint32_t rows = 1;
    bool done = true;
    if (first.tag == request::put) {
        request.take_descriptors();
        const std::vector<Row> values = request.take_rows();
        rows = static_cast<uint32_t>(values.size());
        // all_of stops at the first insert that fails, so the rows behind it are not tried.
        done = std::ranges::all_of(values, [&](const Row& row) { return cursor.insert(*database_, row); });
        reply_.end();
    } else if (cursor.current_row() == nullptr) {
        return fail(no_current_row);
    } else if (first.tag == request::update) {
        done = cursor.update(*database_, request.take_rows().front());
    } else {
        while (request.next_is(tag::text)) request.take();
        done = cursor.remove(*database_);
    }
    if (!done) return fail(database_error(cannot_run, "40000"));
    reply_.success({{slot::rows, rows}});
}

void SqlSession::serve_option(const Item& first, Request& request) {
    // A missing entry is created, so asking for an option that was never set answers with empty
    // text. The reference stays valid because nothing here erases from the map.
    std::string& option = options_[request.take().data];
    request.take();
    // For a set this is the new value, and for a get it is the descriptor by which the value is
    // encoded.
    const Item last = request.take();
    if (first.tag == request::set_option) {
        option = last.data;
    } else {
        encode_value(reply_, terms_, Descriptor{last}, {.kind = bridge_text, .bytes = option});
        reply_.end();
    }
    reply_.success();
}

}  // namespace qv::test

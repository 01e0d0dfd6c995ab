// The bridge between the application's SQLDAs and the bind lists of the request layer.
//
// Each bound variable has one cell, in which its indicator and its length meet: it starts as the indicator, and a
// received value leaves its full length there, or a negative indicator. Functions that answer false have recorded why
// in the SQLCA.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "esql/context.h"
#include "qvlib.h"
#include "request/bind_list.h"

namespace qv {

// A null SQLDA passes.
[[nodiscard]] bool sqlda_check_id(a_sqlca_context& context, const SQLDA* sqlda);

// A null SQLDA has none.
[[nodiscard]] uint32_t variables_in_use(const SQLDA* sqlda);

// The variables of one SQLDA, bound for the length of a call.
class CallBinding {
public:
    // Binds the first `count` variables as `rows` rows to receive values. Those beyond the last whole row are ignored.
    [[nodiscard]] bool bind_output(a_sqlca_context& context, SQLDA* sqlda, uint32_t count, uint16_t rows = 1);

    // Binds the first `count` variables as one row of values to send, each with the length of its actual value.
    [[nodiscard]] bool bind_input(a_sqlca_context& context, SQLDA* sqlda, uint32_t count);

    // Checks the identifier and binds all variables in use. A null SQLDA binds nothing.
    [[nodiscard]] bool bind_all_output(a_sqlca_context& context, SQLDA* sqlda);
    [[nodiscard]] bool bind_all_input(a_sqlca_context& context, SQLDA* sqlda);

    // Checks the identifier and binds the first variable, which must be in use, to receive one value.
    [[nodiscard]] bool bind_first_output(a_sqlca_context& context, SQLDA* sqlda);

    [[nodiscard]] const a_bind_list& list() const { return list_; }
    [[nodiscard]] const a_bind_item& item(size_t index) const { return list_.items()[index]; }

    // Null when no SQLDA was given.
    [[nodiscard]] const a_bind_list* list_if_given() const { return given_ ? &list_ : nullptr; }

    // Tells the bound variables the lengths and indicators of what they have received.
    void set_fetched_lengths() const;

private:
    enum class direction : bool { input, output };

    [[nodiscard]] bool bind(a_sqlca_context& context, SQLDA* sqlda, uint32_t count, uint16_t rows, direction way);

    a_bind_list list_;
    bool given_ = false;
    std::span<a_sqlvar> variables_;
    // Either the few or the many.
    std::span<int32_t> cells_;
    std::array<int32_t, 8> few_cells_{};
    MemPtr<int32_t[]> many_cells_;
};

// Binds `rows` rows of the SQLDA for a fetch, reusing the cursor's list and cells so that the server hears only of the
// columns that changed. Returns the variables, and nothing for a failure.
[[nodiscard]] std::optional<std::span<a_sqlvar>> bind_cursor_output(a_sqlca_context& context, a_cursor_record& cursor,
                                                                    SQLDA& sqlda, uint16_t rows);

// Frees the cursor's list and cells; the next fetch describes all columns again.
void unbind_cursor_output(a_cursor_record& cursor);

}  // namespace qv

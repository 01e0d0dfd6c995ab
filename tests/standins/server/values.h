// Between the database's values and the protocol's. Decimals and timestamp records are stored as the bytes they came
// in, so they make a round trip but take no part in arithmetic.
#pragma once

#include "database.h"
#include "support/wire/channel.h"

namespace qv::test {

// The type in which a client wants a value.
struct Descriptor {
    Descriptor() = default;
    explicit Descriptor(const Item& item);

    [[nodiscard]] bool wants_value() const { return type != type_tag::none; }

    uint8_t type = type_tag::none;
    uint32_t length = 0;
};

Value decode_value(const Item& item);

// Appends nothing when the descriptor wants no value. `offset` passes over the first bytes of a text or binary value.
void encode_value(Items& reply, const Terms& terms, const Descriptor& wanted, const Value& value, size_t offset = 0);

// Appends the column's type descriptor and name.
void describe_column(Items& reply, const Column& column);

}  // namespace qv::test

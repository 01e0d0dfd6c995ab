// Sending host variables: their values, and the descriptors of those that are to receive values.
#pragma once

#include <cstdint>

#include "request/bind_list.h"
#include "request/item_writer.h"

namespace qv {

// The value in the item's first row. The item's length must be that of the value.
void i_cs_PutValue(ItemWriter& out, const a_bind_item& item);

// The list's items as rows of values, as far as the list reaches, and the end of the values.
void i_cs_SendValues(ItemWriter& out, const a_bind_list* list, uint32_t values_per_row, uint16_t rows);

void i_cs_PutDescriptor(ItemWriter& out, const a_value_type& type);

// The descriptor of each item, that of no type for those without a variable, and the end of the descriptors.
void i_cs_SendDescriptors(ItemWriter& out, const a_bind_list* list);

}  // namespace qv

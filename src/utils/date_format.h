// Writes a date and time according to a picture such as "Ddd Mmm dd yyyy hh:nn:ss".
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "utils/date_names.h"
#include "utils/date_time.h"

namespace qv {

// Returns the number of bytes written; `out` is not terminated, and formatting stops when it is full.
//
// A run of one letter is a field: Y year, M month (the minute after a colon), D day, J day of the year, H hour,
// N minute, S second (the fraction from the second S field on), I millisecond, U microsecond, A and P the AM or PM
// text, which also select twelve-hour time. F and E are dropped; all else is copied. The length of a run is the
// field's width and chooses between number and name; its case is that of a name, and mixed case drops the padding.
// A number wider than its run shows as asterisks. Without a collation every character is one byte of ASCII.
size_t date_format(const DateTime& time, std::span<char> out, std::string_view picture, const DateNameSet& names,
                   const Collation* collation);

}  // namespace qv

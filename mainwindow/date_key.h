// The hidden sort key of the "Plugin Created" column: a text whose order as
// text is the order of the dates, so the grid's text sort sorts by time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/database.h"

namespace torvane {

// The last `width` characters of `width` zeros followed by `text`: left-fills
// with zeros, and cuts leading characters from a text longer than `width`.
std::string padLeft(std::string_view text, int16_t width);

// "0" for NULL; otherwise year(4) day-of-year(3) hour(2) minute(2) second(2).
// A text value is taken as a date when it reads as one (ISO 8601); any other
// value raises error 13 "Type mismatch", as a date conversion would.
std::string dateSortKey(const FieldValue& createDate);

// The value as a date, when it is one or is text that reads as one.
std::optional<DateTime> fieldAsDate(const FieldValue& value);

// 1 to 366. Gregorian calendar.
int dayOfYear(const DateTime& d);

}  // namespace torvane

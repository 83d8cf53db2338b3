// Dates kept as ISO-8601 text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]",
// 'T' accepted in place of the blank), as the embedded engine stores them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/database.h"

namespace torvane {

std::optional<DateTime> parseIsoDateTime(std::string_view text);

// "YYYY-MM-DD HH:MM:SS".
std::string formatIsoDateTime(const DateTime& value);

}  // namespace torvane

// Text comparison as the server's default collation does it: letter case is
// ignored, and so are trailing blanks ('Smith ' equals 'smith'). Text that is
// equal under this rule sorts together; otherwise code points of the case-folded
// text decide.
#pragma once

#include <string_view>

namespace torvane {

inline constexpr const char* kTsqlCollationName = "TSQL";

// Negative, zero or positive, as a < b, a == b, a > b.
int tsqlCompare(std::string_view a, std::string_view b);

std::string_view trimTrailingBlanks(std::string_view text);

}  // namespace torvane

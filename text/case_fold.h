// Letter case as the collation and the grid's sort compare it.
#pragma once

#include <string_view>

namespace torvane::text {

// ASCII letters compared without regard to case, as keywords, connection
// string keys and setting values are; other bytes must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

// Simple (one-to-one) upper-to-lower mapping for Latin, Greek and Cyrillic
// letters; every other character maps to itself.
char32_t foldCase(char32_t c);

}  // namespace torvane::text

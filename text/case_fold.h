// Letter case as the collation and the grid's sort compare it.
#pragma once

namespace torvane::text {

// Simple (one-to-one) upper-to-lower mapping for Latin, Greek and Cyrillic
// letters; every other character maps to itself.
char32_t foldCase(char32_t c);

}  // namespace torvane::text

// UTF-8 <-> UTF-16 for the wide ODBC calls, and the code-point walk that the
// text collation and LIKE share. Malformed UTF-8 bytes stand for themselves
// (as U+0080..U+00FF), so no input is rejected or lost.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// Appends the UTF-8 form of the code point `c`.
void appendUtf8(std::string& out, char32_t c);

// Decodes one code point at `pos` and advances it.
char32_t nextCodePoint(std::string_view text, size_t& pos);

// Simple (one-to-one) upper-to-lower mapping for Latin, Greek and Cyrillic letters.
char32_t foldCase(char32_t c);

}  // namespace torvane

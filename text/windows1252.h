// Windows-1252, the system's ANSI code page: the registry keeps its text in it
// and the scrambler works on its codes.
#pragma once

#include <string>
#include <string_view>

#include "text/unicode.h"

namespace torvane::text {

// Characters of the bytes 0x80..0x9F, where the code page differs from
// Latin-1. The five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the C1 control of the same number, as Windows maps them, so every
// byte has exactly one character and back.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// The character of one byte.
constexpr char16_t fromWindows1252(unsigned char b) {
    return b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : char16_t{b};
}

// The byte of a character, or -1 when the code page has none.
constexpr int toWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == c) return 0x80 + i;
    return -1;
}

// Every byte is a character, so nothing is lost.
void appendWindows1252AsUtf8(std::string& out, std::string_view codes);
std::string windows1252ToUtf8(std::string_view codes);

// Appends the codes of `utf8` to `codes`. Returns whether every character had
// its code. A character the code page lacks becomes '?', as the platform's
// own conversion does; a malformed byte becomes '?' under Malformed::replace
// and is kept as its own code under Malformed::keepByte. Under
// Malformed::reject either ends the conversion.
bool utf8ToWindows1252(std::string_view utf8, std::string& codes, Malformed policy);

// The whole text, '?' for whatever has no code.
std::string utf8ToWindows1252(std::string_view utf8);

}  // namespace torvane::text

// UTF-8 and UTF-16, the two forms of Unicode text the program meets: the
// program holds its text as UTF-8; automation strings and the wide ODBC calls
// are UTF-16.
//
// What to do with bytes that are not UTF-8 depends on who reads them, so each
// decoding call names its policy. A malformed sequence is always taken one
// byte at a time: its first byte is the fault, and the bytes after it are read
// again as the start of what follows, so one bad byte never swallows a good
// character behind it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane::text {

enum class Malformed {
    replace,   // U+FFFD in its place, as the platform's own conversions do
    keepByte,  // the byte stands for the character of the same number (U+0080..U+00FF)
    reject,    // the conversion fails
};

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
// What decodeUtf8 returns for a malformed sequence under Malformed::reject.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// What stands for the malformed byte `b` under `policy`: kNoCharacter under
// Malformed::reject.
constexpr char32_t standIn(unsigned char b, Malformed policy) {
    switch (policy) {
        case Malformed::replace:
            return kReplacementCharacter;
        case Malformed::keepByte:
            return b;
        case Malformed::reject:
            break;
    }
    return kNoCharacter;
}

// Decodes one character at `pos` and moves `pos` past it. Inline: the
// collation and the grid's sort keys call it for every letter they compare.
inline char32_t decodeUtf8(std::string_view s, std::size_t& pos, Malformed policy) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto follows = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && follows(pos + 1)) {
        const char32_t c = ((b0 & 0x1Fu) << 6) | (byte(pos + 1) & 0x3Fu);
        pos += 2;
        return c;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && follows(pos + 1) && follows(pos + 2)) {
        const char32_t c =
            ((b0 & 0x0Fu) << 12) | ((byte(pos + 1) & 0x3Fu) << 6) | (byte(pos + 2) & 0x3Fu);
        // Neither an overlong form nor half of a surrogate pair.
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            pos += 3;
            return c;
        }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && follows(pos + 1) && follows(pos + 2) && follows(pos + 3)) {
        const char32_t c = ((b0 & 0x07u) << 18) | ((byte(pos + 1) & 0x3Fu) << 12) |
                           ((byte(pos + 2) & 0x3Fu) << 6) | (byte(pos + 3) & 0x3Fu);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            pos += 4;
            return c;
        }
    }
    ++pos;
    return standIn(b0, policy);
}

// Decodes one character at `pos` and moves `pos` past it; a surrogate
// without its partner is no character and becomes U+FFFD.
inline char32_t decodeUtf16(std::u16string_view s, std::size_t& pos) {
    const char32_t c = s[pos++];
    if (c < 0xD800 || c > 0xDFFF) return c;
    if (c <= 0xDBFF && pos < s.size() && s[pos] >= 0xDC00 && s[pos] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (s[pos++] - 0xDC00u);
    return kReplacementCharacter;
}

// Append one character, U+10FFFF at most.
void appendUtf8(std::string& out, char32_t c);
void appendUtf16(std::u16string& out, char32_t c);

// Appends the UTF-16 form of `utf8` to `out`. Returns whether the text was
// well-formed; under Malformed::reject the conversion stops at the first
// malformed sequence.
bool utf8ToUtf16(std::string_view utf8, std::u16string& out, Malformed policy);

// The whole text, stray bytes kept as the characters of the same number, so
// that nothing the database or the settings hand over is lost.
std::u16string utf8ToUtf16(std::string_view utf8);

std::string utf16ToUtf8(std::u16string_view utf16);

// Whether the whole text is UTF-8 without a malformed sequence.
bool isWellFormedUtf8(std::string_view utf8);

// The text with each byte of a malformed sequence as U+FFFD (Malformed::
// replace), appended to `out`: what the answers write of bytes that are not
// UTF-8, so that every CSV, JSON and HTML answer is UTF-8 whatever the
// database holds. Well-formed text is copied as it is.
void appendWellFormedUtf8(std::string& out, std::string_view utf8);
std::string wellFormedUtf8(std::string_view utf8);

}  // namespace torvane::text

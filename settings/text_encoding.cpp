/*
 * Converts between UTF-8 and single-byte Windows-1252. Towards Windows-1252, nextChar decodes one
 * character at a time and charToCode looks up its code; towards UTF-8, each byte passes through
 * codeToChar and is appended. Both directions share one table for 0x80 to 0x9F, where the code
 * differs from the character number.
 */
#include "settings/text_encoding.h"

#include <array>
#include <cstdint>

namespace torvane {

namespace {

// Has no Windows-1252 code, so malformed input takes the same '?' path as an unsupported
// character.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char32_t codeToChar(unsigned char code) {
    if (code >= 0x80 && code <= 0x9F) return kHighControls[code - 0x80];
    return code;
}

// The code of `c`, or -1 when Windows-1252 has none.
int charToCode(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    // The table position gives the code: U+20AC is at 0, so its code is 0x80. U+0080 is not in the
    // table and yields -1.
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

// Decodes one character from `s` at `i` and moves `i` past it; a malformed
// sequence yields U+FFFD and skips one byte.
char32_t nextChar(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte sets how many bytes follow, its own payload bits and the smallest character
    // allowed at that length.
    int extra;
    char32_t c;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // The last byte needed is at i + extra. A lone E2 82 fails here, and skipping one byte each
    // time makes it two replacements.
    if (i + extra >= s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Each following byte adds six bits: E2 82 AC runs 0x02, 0x82, 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, such as C0 80 for zero, as well as surrogates and numbers beyond
    // Unicode.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return c;
}

}  // namespace

std::string utf8ToCp1252(std::string_view utf8, bool* lossless) {
    std::string out;
    // Enough room, since every character uses at least one input byte and gives one output byte.
    out.reserve(utf8.size());
    bool exact = true;
    for (size_t i = 0; i < utf8.size();) {
        int code = charToCode(nextChar(utf8, i));
        if (code < 0) {
            exact = false;
            code = '?';
        }
        out += static_cast<char>(code);
    }
    if (lossless) *lossless = exact;
    return out;
}

std::string cp1252ToUtf8(std::string_view codes) {
    std::string out;
    out.reserve(codes.size());
    for (char b : codes) appendUtf8(out, codeToChar(static_cast<unsigned char>(b)));
    return out;
}

}  // namespace torvane

/*
 * Converts both ways one character at a time, pairing the code page's table with the UTF-8 codec;
 * each whole-text form runs the appending one over a fresh string.
 */
#include "text/windows1252.h"

namespace torvane::text {

void appendWindows1252AsUtf8(std::string& out, std::string_view codes) {
    for (char b : codes) appendUtf8(out, fromWindows1252(static_cast<unsigned char>(b)));
}

std::string windows1252ToUtf8(std::string_view codes) {
    std::string out;
    out.reserve(codes.size());
    appendWindows1252AsUtf8(out, codes);
    return out;
}

bool utf8ToWindows1252(std::string_view utf8, std::string& codes, Malformed policy) {
    codes.reserve(codes.size() + utf8.size());
    bool exact = true;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto first = static_cast<unsigned char>(utf8[pos]);
        // Decoding with reject, whatever `policy` says, keeps a malformed byte apart from a
        // genuine character; `first` is saved beforehand because this call moves `pos`.
        const char32_t c = decodeUtf8(utf8, pos, Malformed::reject);
        int code = c == kNoCharacter ? -1 : toWindows1252(c);
        if (code >= 0) {
            codes += static_cast<char>(code);
            continue;
        }
        exact = false;
        if (policy == Malformed::reject) break;
        // A lone 0xE9 is kept as 0xE9.
        if (c == kNoCharacter && policy == Malformed::keepByte) code = first;
        codes += code >= 0 ? static_cast<char>(code) : '?';
    }
    return exact;
}

std::string utf8ToWindows1252(std::string_view utf8) {
    std::string codes;
    utf8ToWindows1252(utf8, codes, Malformed::replace);
    return codes;
}

}  // namespace torvane::text

#include "text/unicode.h"

namespace torvane::text {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    // 0x1F600 less 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives the pair 0xD83D
    // 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

bool utf8ToUtf16(std::string_view utf8, std::u16string& out, Malformed policy) {
    out.reserve(out.size() + utf8.size());
    bool wellFormed = true;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto first = static_cast<unsigned char>(utf8[pos]);
        // Decoding with reject, whatever the policy, makes bad input show up as kNoCharacter, so
        // it is recorded before standIn replaces it.
        char32_t c = decodeUtf8(utf8, pos, Malformed::reject);
        if (c == kNoCharacter) {
            wellFormed = false;
            // Units appended before the bad sequence stay in out.
            if (policy == Malformed::reject) break;
            c = standIn(first, policy);
        }
        appendUtf16(out, c);
    }
    return wellFormed;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    utf8ToUtf16(utf8, out, Malformed::keepByte);
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // A starting size only: 0x20AC is one unit but takes three bytes.
    out.reserve(utf16.size());
    for (std::size_t pos = 0; pos < utf16.size();) appendUtf8(out, decodeUtf16(utf16, pos));
    return out;
}

bool isWellFormedUtf8(std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (decodeUtf8(utf8, pos, Malformed::reject) == kNoCharacter) return false;
    }
    return true;
}

void appendWellFormedUtf8(std::string& out, std::string_view utf8) {
    std::size_t copied = 0;  // the well-formed run not yet appended starts here
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t at = pos;
        if (decodeUtf8(utf8, pos, Malformed::reject) != kNoCharacter) continue;
        out.append(utf8.substr(copied, at - copied));
        appendUtf8(out, kReplacementCharacter);
        copied = pos;
    }
    out.append(utf8.substr(copied));
}

std::string wellFormedUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    appendWellFormedUtf8(out, utf8);
    return out;
}

}  // namespace torvane::text

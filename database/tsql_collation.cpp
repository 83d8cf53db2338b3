#include "database/tsql_collation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/case_fold.h"
#include "text/unicode.h"

namespace torvane {

namespace {

// Lower case of every ASCII byte, so the common all-ASCII comparison needs no
// branches for letter case and no decoding.
constexpr std::array<unsigned char, 128> kAsciiFold = [] {
    std::array<unsigned char, 128> fold{};
    for (size_t c = 0; c < fold.size(); ++c)
        fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return fold;
}();

bool onlyBlanksFrom(std::string_view text, size_t pos) {
    for (; pos < text.size(); ++pos)
        if (text[pos] != ' ') return false;
    return true;
}

// Code point by code point, for text outside ASCII.
int compareCodePoints(std::string_view a, std::string_view b) {
    a = trimTrailingBlanks(a);
    b = trimTrailingBlanks(b);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t x = text::foldCase(text::decodeUtf8(a, i, text::Malformed::replace));
        char32_t y = text::foldCase(text::decodeUtf8(b, j, text::Malformed::replace));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

std::string_view trimTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

void appendTsqlKey(std::string& key, std::string_view text) {
    text = trimTrailingBlanks(text);
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            key += static_cast<char>(kAsciiFold[c]);
            ++i;
            continue;
        }
        // UTF-8's byte order is its code points' order.
        text::appendUtf8(key, text::foldCase(text::decodeUtf8(text, i, text::Malformed::replace)));
    }
}

uint64_t tsqlKeyPrefix(std::string_view text) {
    text = trimTrailingBlanks(text);
    const size_t n = text.size() < 8 ? text.size() : 8;
    uint64_t prefix = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Outside ASCII a character's key may take more or fewer bytes.
            std::string key;
            appendTsqlKey(key, text);
            prefix = 0;
            for (size_t j = 0; j < 8; ++j)
                prefix = prefix << 8 | (j < key.size() ? static_cast<unsigned char>(key[j]) : 0u);
            return prefix;
        }
        prefix = prefix << 8 | kAsciiFold[c];
    }
    // (An empty key shifts nothing: a shift by all 64 bits is undefined.)
    return n == 0 ? 0 : prefix << (8 * (8 - n));
}

// Sorting and grouping call this millions of times on short, mostly ASCII and
// often equal names, so the ASCII prefix is walked in place and the decoder is
// reached only from the first byte outside ASCII on.
int tsqlCompare(std::string_view a, std::string_view b) {
    // Most calls, sorting rows of the same user and family, get identical bytes.
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) return 0;
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    // Eight bytes at a time while they are equal and ASCII.
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= common; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y || (x & kHighBits) != 0) break;
    }
    for (; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x | y) >= 0x80) return compareCodePoints(a.substr(i), b.substr(i));
        if (x == y) continue;
        const unsigned char fx = kAsciiFold[x], fy = kAsciiFold[y];
        if (fx == fy) continue;
        // A blank that only trails ends its text there, and a shorter text sorts first.
        if (x == ' ' && onlyBlanksFrom(a, i)) return -1;
        if (y == ' ' && onlyBlanksFrom(b, i)) return 1;
        return fx < fy ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    if (a.size() > b.size()) return onlyBlanksFrom(a, common) ? 0 : 1;
    return onlyBlanksFrom(b, common) ? 0 : -1;
}

}  // namespace torvane

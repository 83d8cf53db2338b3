/*
 * Orders two texts without regard to letter case or trailing spaces, giving -1, 0 or 1.
 */
#include "components/tsql_collation.h"

#include "components/utf_text.h"

namespace torvane {

std::string_view trimTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

int tsqlCompare(std::string_view a, std::string_view b) {
    a = trimTrailingBlanks(a);
    b = trimTrailingBlanks(b);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        char32_t x, y;
        // Two ASCII characters are folded here without decoding; if either is not ASCII, both
        // sides are decoded and folded.
        if (ca < 0x80 && cb < 0x80) {
            x = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
            y = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
            ++i;
            ++j;
        } else {
            x = foldCase(nextCodePoint(a, i));
            y = foldCase(nextCodePoint(b, j));
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // After an equal start the longer text is greater: "ab" against "ABC " gives -1.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace torvane

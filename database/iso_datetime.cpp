/*
 * Reads and writes dates as fixed-position text. The parser takes each number from its known
 * offset, checks separators and calendar ranges, and gives nullopt for the whole text at the first
 * mismatch. The formatter does no such checking and writes whatever numbers it is given.
 */
#include "database/iso_datetime.h"

#include <cstdio>

namespace torvane {

namespace {

// Checks the bounds itself, so callers may ask before they know the length; `out` changes only on
// success.
bool digits(std::string_view s, size_t pos, size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must already be 1 to 12, since it indexes the table. February 1900 gives 28, February 2000
// gives 29.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

}  // namespace

std::optional<DateTime> parseIsoDateTime(std::string_view s) {
    DateTime d;
    // The order matters: the size test must come before s[4] and s[7] are read.
    if (!digits(s, 0, 4, d.year) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, d.month) ||
        s[7] != '-' || !digits(s, 8, 2, d.day))
        return std::nullopt;
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > daysInMonth(d.year, d.month))
        return std::nullopt;
    if (s.size() == 10) return d;
    if ((s[10] != ' ' && s[10] != 'T') || !digits(s, 11, 2, d.hour) || s.size() < 16 ||
        s[13] != ':' || !digits(s, 14, 2, d.minute))
        return std::nullopt;
    // For "2024-02-29 10:30:15.250", pos goes 16, 19, 20, 23. The fraction must have a digit but
    // its value is dropped.
    size_t pos = 16;
    if (pos < s.size() && s[pos] == ':') {
        if (!digits(s, pos + 1, 2, d.second)) return std::nullopt;
        pos += 3;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            size_t start = pos;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
            if (pos == start) return std::nullopt;
        }
    }
    // Anything left over, such as a "Z" or an offset, refuses the text.
    if (pos != s.size()) return std::nullopt;
    if (d.hour > 23 || d.minute > 59 || d.second > 59) return std::nullopt;
    return d;
}

std::string formatIsoDateTime(const DateTime& v) {
    // Digit by digit where every part fits its width (a history's recording
    // writes one per group, hundreds of thousands); else as printf would.
    const auto fits = [](int part, int below) { return part >= 0 && part < below; };
    if (fits(v.year, 10000) && fits(v.month, 100) && fits(v.day, 100) && fits(v.hour, 100) &&
        fits(v.minute, 100) && fits(v.second, 100)) {
        std::string text = "0000-00-00 00:00:00";
        const auto put = [&](std::size_t at, int part, int digits) {
            // Fills from the right: month 7 puts '7' at 6, then '0' at 5.
            for (int i = digits - 1; i >= 0; --i, part /= 10)
                text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + part % 10);
        };
        put(0, v.year, 4);
        put(5, v.month, 2);
        put(8, v.day, 2);
        put(11, v.hour, 2);
        put(14, v.minute, 2);
        put(17, v.second, 2);
        return text;
    }
    char buf[32];
    // The widths are minimums: year 12345 keeps five digits.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour,
                  v.minute, v.second);
    return buf;
}

}  // namespace torvane

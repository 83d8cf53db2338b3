#include "mainwindow/date_key.h"

#include <cstdio>

namespace torvane {

namespace {

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool readNumber(std::string_view s, size_t& pos, size_t digits, int& out) {
    if (pos + digits > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += digits;
    out = v;
    return true;
}

// "YYYY-MM-DD", optionally followed by " HH:MM[:SS[.fff]]" or with "T".
std::optional<DateTime> parseIsoDate(std::string_view s) {
    DateTime d;
    size_t p = 0;
    if (!readNumber(s, p, 4, d.year) || p >= s.size() || s[p++] != '-') return std::nullopt;
    if (!readNumber(s, p, 2, d.month) || p >= s.size() || s[p++] != '-') return std::nullopt;
    if (!readNumber(s, p, 2, d.day)) return std::nullopt;
    if (p < s.size()) {
        if (s[p] != ' ' && s[p] != 'T') return std::nullopt;
        ++p;
        if (!readNumber(s, p, 2, d.hour) || p >= s.size() || s[p++] != ':') return std::nullopt;
        if (!readNumber(s, p, 2, d.minute)) return std::nullopt;
        if (p < s.size() && s[p] == ':') {
            ++p;
            if (!readNumber(s, p, 2, d.second)) return std::nullopt;
        }
        if (p < s.size() && s[p] == '.') {
            ++p;
            while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
        }
        if (p != s.size()) return std::nullopt;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    const int monthDays = kDays[d.month - 1] + (d.month == 2 && isLeapYear(d.year) ? 1 : 0);
    if (d.day > monthDays || d.hour > 23 || d.minute > 59 || d.second > 59) return std::nullopt;
    return d;
}

}  // namespace

std::string padLeft(std::string_view text, int16_t width) {
    if (width <= 0) return {};
    std::string s(static_cast<size_t>(width), '0');
    s.append(text);
    return s.substr(s.size() - static_cast<size_t>(width));
}

int dayOfYear(const DateTime& d) {
    static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int month = d.month >= 1 && d.month <= 12 ? d.month : 1;
    return kBefore[month - 1] + d.day + (month > 2 && isLeapYear(d.year) ? 1 : 0);
}

std::optional<DateTime> fieldAsDate(const FieldValue& value) {
    if (const auto* d = std::get_if<DateTime>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) return parseIsoDate(*s);
    return std::nullopt;
}

std::string dateSortKey(const FieldValue& createDate) {
    if (isNull(createDate)) return "0";
    const auto d = fieldAsDate(createDate);
    if (!d) throw RaisedError(13, "Torvane", "Type mismatch");
    return padLeft(std::to_string(d->year), 4) + padLeft(std::to_string(dayOfYear(*d)), 3) +
           padLeft(std::to_string(d->hour), 2) + padLeft(std::to_string(d->minute), 2) +
           padLeft(std::to_string(d->second), 2);
}

}  // namespace torvane

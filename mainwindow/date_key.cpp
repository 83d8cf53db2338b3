/*
 * Turns a creation date into fixed-width digits, so that comparing keys as text compares moments.
 * dateSortKey takes the date from fieldAsDate and joins its parts, each brought to width by
 * padLeft.
 */
#include "mainwindow/date_key.h"

#include "database/iso_datetime.h"

namespace torvane {

namespace {

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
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
    // A month outside 1 to 12 counts as January, which keeps the table index in range.
    const int month = d.month >= 1 && d.month <= 12 ? d.month : 1;
    return kBefore[month - 1] + d.day + (month > 2 && isLeapYear(d.year) ? 1 : 0);
}

std::optional<DateTime> fieldAsDate(const FieldValue& value) {
    if (const auto* d = std::get_if<DateTime>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) return parseIsoDateTime(*s);
    return std::nullopt;
}

std::string dateSortKey(const FieldValue& createDate) {
    if (isNull(createDate)) return "0";
    const auto d = fieldAsDate(createDate);
    if (!d) throw kTypeMismatch.error();
    // 2024-03-01 09:05:07 is day 59 + 1 + 1 = 61 of a leap year and gives "2024061090507".
    return padLeft(std::to_string(d->year), 4) + padLeft(std::to_string(dayOfYear(*d)), 3) +
           padLeft(std::to_string(d->hour), 2) + padLeft(std::to_string(d->minute), 2) +
           padLeft(std::to_string(d->second), 2);
}

}  // namespace torvane

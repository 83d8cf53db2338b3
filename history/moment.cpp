/*
 * Turns typed dates and times into seconds since 1970 UTC and back into text. Parsing checks the
 * text piece by piece, then takes one of two paths: with a zone given, the day count is computed
 * here; without one, mktime applies the machine's local rules. Formatting goes through localtime,
 * or through the day arithmetic for UTC. The two local paths share one mutex, while the UTC
 * arithmetic keeps no state and needs no lock.
 */
#include "history/moment.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace torvane::history {

namespace {

// Days from 1970-01-01 to the civil date, proleptic Gregorian (H. Hinnant's
// algorithm): the UTC arithmetic without the C library's timegm, which not
// every system has.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day falls at the end; January and February
    // belong to the year before. 1970-01-01 becomes year 1969, day 306, and the result is 0.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1,
    // from January of year 0, gives era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, for days before 1970 too: day 0 gives era 4, year of era 369 and
// day 306 of the March-based year, hence 1970-01-01.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, since it indexes the array; parseMoment tests the month before it calls
// this.
int daysIn(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` digits at `at`.
bool digits(std::string_view text, std::size_t& at, int count, int& value) {
    // `at` moves only on success, but `value` may hold a partial number after a failure.
    if (at + count > text.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

// The C library's local-time calls share one buffer and read TZ.
std::mutex& localTimeLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::optional<int64_t> parseMoment(std::string_view text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, at, 4, year) || at >= text.size() || text[at++] != '-' ||
        !digits(text, at, 2, month) || at >= text.size() || text[at++] != '-' ||
        !digits(text, at, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return std::nullopt;
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        ++at;
        if (!digits(text, at, 2, hour) || at >= text.size() || text[at++] != ':' ||
            !digits(text, at, 2, minute))
            return std::nullopt;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!digits(text, at, 2, second)) return std::nullopt;
        }
        // A leap second (:60) and 24:00 are refused.
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    std::optional<int64_t> offset;  // seconds east of UTC
    // Whatever follows the date or time must be one complete zone; even a trailing blank is
    // refused.
    if (at < text.size()) {
        const char sign = text[at++];
        if ((sign == 'Z' || sign == 'z') && at == text.size()) {
            offset = 0;
        } else if (sign == '+' || sign == '-') {
            int oh = 0, om = 0;
            if (!digits(text, at, 2, oh)) return std::nullopt;
            if (at < text.size()) {
                if (text[at] == ':') ++at;
                if (!digits(text, at, 2, om)) return std::nullopt;
            }
            if (at != text.size() || oh > 23 || om > 59) return std::nullopt;
            // The sign covers the minutes as well: "-05:30" is -19800.
            offset = (sign == '+' ? 1 : -1) * (oh * 3600 + om * 60);
        } else {
            return std::nullopt;
        }
    }
    if (offset) {
        // Local time minus the offset gives UTC: 1970-01-01T02:00+02:00 is 7200 - 7200 = 0.
        return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
                   86400 +
               hour * 3600 + minute * 60 + second - *offset;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // the zone's rules say whether summer time applies
    local.tm_wday = -1;   // set by a successful mktime only
    const std::lock_guard<std::mutex> hold(localTimeLock());
    const std::time_t t = std::mktime(&local);
    // -1 is also one second before 1970 UTC: a failure is told by the day of
    // the week left unset.
    if (t == static_cast<std::time_t>(-1) && local.tm_wday < 0) return std::nullopt;
    return static_cast<int64_t>(t);
}

std::string formatMoment(int64_t moment) {
    std::tm local{};
    {
        const std::lock_guard<std::mutex> hold(localTimeLock());
        const std::time_t t = static_cast<std::time_t>(moment);
        const std::tm* at = std::localtime(&t);
        // isoMoment takes no lock, so calling it while this one is held cannot deadlock.
        if (!at) return isoMoment(moment);
        // Copied before the lock is released, because another localtime call may overwrite the
        // shared result.
        local = *at;
    }
    char text[40];
    if (local.tm_sec != 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

std::string isoMoment(int64_t moment) {
    // Rounds down for moments before 1970, which keeps `rest` within 0 to 86399: -1 gives day -1
    // and rest 86399, that is 1969-12-31T23:59:59Z.
    const int64_t days = (moment >= 0 ? moment : moment - 86399) / 86400;
    const int64_t rest = moment - days * 86400;
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return text;
}

}  // namespace torvane::history

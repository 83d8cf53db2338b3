// Moments as people type and read them. A moment is seconds since
// 1970-01-01 00:00 UTC, as the recordings keep their times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::history {

// An ISO 8601 date or date and time in its extended form: "2026-06-30",
// "2026-06-30T02:00", "2026-06-30T02:00:15" (a blank may stand for the "T"),
// each optionally followed by a zone, "Z" or an offset "+02:00", "-05",
// "+0530". Without a zone it is the machine's local time (TZ honoured); a date
// alone stands for its first moment, 00:00. nullopt for any other text or an
// impossible date or time.
std::optional<int64_t> parseMoment(std::string_view text);

// "2026-06-30 02:00" in the machine's local time, with the seconds
// (":15") when they are not zero, so that the text typed back names the same
// moment.
std::string formatMoment(int64_t moment);

// "2026-06-30T00:00:00Z": the moment in UTC, for the forms read by programs.
std::string isoMoment(int64_t moment);

// What --at and the like say when parseMoment refuses a text.
inline constexpr const char* kMomentForms =
    "a date or a date and time, ISO 8601: 2026-06-30, 2026-06-30T02:00, "
    "2026-06-30T02:00:00+02:00 or ...Z (local time when no zone is given)";

}  // namespace torvane::history

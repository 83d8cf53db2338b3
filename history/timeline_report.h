// The forms of a timeline: text for people (moments in local time), CSV and
// JSON for programs (moments in UTC, ISO 8601).
#pragma once

#include <ostream>
#include <string>

#include "history/timeline.h"
#include "review/why_not.h"

namespace torvane::history {

// The CSV form's columns. An access ("access" in `entry`) fills the route's
// columns as --user writes them (the user's columns empty for every user's
// route through everyone) and the four moments: began after/by, ended
// after/by (ended_by empty while it still held at the last recording,
// began_after empty when the first recording already had it). A change
// (`entry` its name: "type changed", "group renamed", ...) fills the user's or
// the group's columns, old_value and new_value, and began_after/began_by: the
// two recordings it happened between.
inline constexpr const char* kTimelineCsvHeader =
    "entry,lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name,old_value,"
    "new_value,began_after,began_by,ended_after,ended_by";

// "began between 2026-07-01 02:00 and 2026-07-02 02:00", "held at the first
// recording, 2026-06-30 02:00"; "ended between ...", "still held at the last
// recording, ...".
std::string beganText(const Between& began);
std::string endedText(const Between& ended);

void writeTimeline(std::ostream& out, const Timeline& timeline, review::AnswerFormat format);

}  // namespace torvane::history

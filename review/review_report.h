// The review's answer in its four forms: text for people at a terminal, CSV
// and JSON for scripts (the same findings), and one self-contained HTML
// page: the run's details, summary tiles, the distribution as an inline SVG
// chart and the findings as tables, with nothing fetched from outside and
// no script.
#pragma once

#include <ctime>
#include <ostream>
#include <string>

#include "review/findings.h"

namespace torvane::review {

enum class ReviewFormat { Text, Csv, Json, Html };

// What the report says of its own run. Never a password.
struct RunDetails {
    std::string version;   // the program's
    std::string server;    // as the connection names it: a server name or sqlite:PATH
    std::string database;  // empty for a file database
    std::string time;      // when it ran, as ISO 8601 local time
    std::string options;   // the options that shaped it, as typed
    // What wrote it: the command-line program, or the window's command.
    std::string program = "torvane-access";
    // Empty for the live database; else the recording of the history the
    // review was computed on: "as recorded 2026-06-30 02:00; next recording
    // 2026-07-01 02:00". The HTML page names it beside the time.
    std::string asOf = {};
};

// This program's version, the time now, and what the caller says of the
// connection (as the settings name it: `config::server()` and `alias()`) and of
// the options.
RunDetails runDetailsNow(const std::string& server, const std::string& database,
                         const std::string& options);

void writeReview(std::ostream& out, const Review& review, const RunDetails& run,
                 ReviewFormat format);

// The summary tiles, in order, with the names the JSON form's "summary"
// gives them: users, groups, nobody_sees, stranded, name_clashes,
// sees_nothing.
struct Tile {
    const char* key;
    const char* label;
    long value;
};
std::vector<Tile> summaryTiles(const Review& review);

// `when` in local time, as strftime writes it with `format`.
std::string localTimeText(std::time_t when, const char* format);
// "2027-01-02T15:04:05", local time.
std::string isoLocalTime(std::time_t when);

}  // namespace torvane::review

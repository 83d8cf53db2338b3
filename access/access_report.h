// The three questions of torvane-access and the forms of their answer: which
// groups a user sees, who sees a group, and everyone's access, each row with
// its route, written out as it arrives so that a long answer never waits in
// memory.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "database/database.h"
#include "visibility/routes.h"

namespace torvane::access {

enum class Format { Csv, Json, Text };

std::optional<Format> parseFormat(std::string_view name);

// Where the rows go.
class ReportWriter {
  public:
    virtual ~ReportWriter() = default;
    virtual void begin() {}
    // One user's route to one group.
    virtual void route(const RouteRow& row) = 0;
    // A group every user sees through its owner "SYST00000001", said once.
    virtual void everyUser(const GroupKey& group) = 0;
    virtual void end() {}
};

// CSV (a header row, then one row per route; fields quoted where they hold a
// comma, a quote or a line break), JSON (one array of objects) or text (a
// sentence per route), on `out`. `expanded`: the answer has every user's
// everyone routes on the users' rows (--expand), which CSV's header says.
std::unique_ptr<ReportWriter> makeWriter(Format format, std::FILE* out, bool expanded = false);

// The columns of the CSV form, in order. A row that stands for every user
// leaves the user's columns empty.
inline constexpr const char* kCsvHeader =
    "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name";
// The same written with --expand: the route column names the form, so that a
// snapshot of a database without everyone groups still reads back as one of
// --expand (review/snapshot.h's kExpandedRouteColumn).
inline constexpr const char* kCsvExpandedHeader =
    "lastname,firstname,usercode,type,userid,family,name,route_expanded,via_id,via_name";

struct Question {
    enum Kind { User, Group, All } kind = All;
    std::string user;  // for User: "LAST FIRST" or a usercode
    GroupKey group;    // for Group
    // Every user's everyone routes written out, instead of one row per group
    // said of every user.
    bool expand = false;
};

// Nothing matched the question: no such user, or no such group.
struct NotFound {
    std::string what;
};

// Answers `question` on `conn` into `writer`. `progress`, when set, hears
// the users done and the users in all, for the question about everyone.
// Returns NotFound instead of writing anything when the user or the group
// does not exist; database failures raise.
std::optional<NotFound> answer(Connection& conn, const Question& question, ReportWriter& writer,
                               const std::function<void(long done, long all)>& progress = {});

}  // namespace torvane::access

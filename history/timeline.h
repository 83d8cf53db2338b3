// The history of an access: over every recording of a history, the periods
// during which a user saw a group (each with its route and via, as --user
// prints them), and the changes of the user's own rows and of the group's.
// Each recording is asked the live questions' own statements through the
// source's cursor, so that a period is exactly what --at would have answered
// at each recording; where the source reads its row versions, only the
// recordings at which something the question reads changed are asked
// (timeline_changes.h), each other one answering as the one before it. A change is known only to
// lie between two recordings; each begin and end says which two.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history/history_source.h"
#include "visibility/routes.h"

namespace torvane::history {

// Between which recordings something came or went: `after` the last that did
// not show it yet (nullopt when the first recording already showed it; for an
// end, the last that still showed it), `by` the first that showed it (nullopt
// for an end: still so at the last recording).
struct Between {
    std::optional<RecordingInfo> after, by;
};

// A user's route to a group, held from one recording to another. A group's
// timeline also has every user's route through everyone: `everyUser`, with
// the user's columns empty.
struct AccessPeriod {
    bool everyUser = false;
    RouteRow route;  // as the last recording of the period had it
    Between began, ended;
};

struct TimelineChange {
    enum Kind {
        UserAdded,  // the userinfo row
        UserRemoved,
        SecurityRowAdded,  // the usersecurity row, without which no group is seen
        SecurityRowRemoved,
        TypeChanged,  // "R" retired, back from "R" reinstated
        GroupCreated,
        GroupRenamed,  // its family or name spelled otherwise (letter case)
        OwnerChanged,  // the owners of its rows
        GroupRemoved,
    } kind = UserAdded;
    // The user's columns for a user's change, family and name for a group's.
    RouteRow subject;
    std::string oldValue, newValue;
    Between when;  // after: the last recording before, by: the first with it
};

// "user added", "type changed", "group renamed", ...: the words the forms use.
const char* changeName(TimelineChange::Kind kind);

struct Timeline {
    std::vector<RecordingInfo> recordings;  // those asked, oldest first
    // By user (id), family, name, route and via, then by when they began.
    std::vector<AccessPeriod> periods;
    // In the order they happened; at one recording the user's before the group's.
    std::vector<TimelineChange> changes;
};

// `user` as --user takes it (a usercode, or "LAST FIRST"), `group` as
// --group; one or both. With both, the user's routes to that group alone.
struct TimelineQuestion {
    std::optional<std::string> user;
    std::optional<GroupKey> group;
};

// Nothing to say: no recording, or the user or the group is in none of them.
struct TimelineNotFound {
    std::string what;
};

// `progress`, when set, hears the recordings done and their number.
std::optional<TimelineNotFound> timeline(
    HistorySource& history, const TimelineQuestion& question, Timeline& out,
    const std::function<void(std::size_t done, std::size_t all)>& progress = {});

}  // namespace torvane::history

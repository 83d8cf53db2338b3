// A recorded history of the security tables, as the windows see it: the
// recordings made so far and a connection that answers as of one of them.
// The program's own history file is one implementation; tests use an
// in-memory one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "database/database.h"

namespace torvane::history {

// One recording: when it was taken (seconds since 1970-01-01 UTC) and how many
// row versions it began or ended (0 when it found nothing changed).
struct RecordingInfo {
    int64_t id = 0;
    int64_t takenAt = 0;
    long changes = 0;
    friend bool operator==(const RecordingInfo&, const RecordingInfo&) = default;
};

// What a copy of the tables as they stood at a recording is for: any
// question (the CRM's keys and indexes, so that every statement finds what it
// finds in the CRM), or the walk over every user's routes alone (the indexes
// its statements read and no others, which the copy then spends no time
// making).
enum class CopyFor { AnyQuestion, EveryUsersRoutes };

// One connection that answers as of one recording after another, for a
// question asked of many recordings in turn.
class AsOfCursor {
  public:
    virtual ~AsOfCursor() = default;
    // The connection, now answering as of `recording` (as openAsOf's would);
    // valid until the next call. Raises as openAsOf does.
    virtual Connection& at(const RecordingInfo& recording) = 0;
    // Whether the connection also reads the row versions themselves, the
    // tables T_versions of recorded_tables.h, whatever recording it is at.
    virtual bool readsVersions() const = 0;
};

class HistorySource {
  public:
    virtual ~HistorySource() = default;
    // Oldest first. Raises (RaisedError) when the history cannot be read.
    virtual std::vector<RecordingInfo> recordings() = 0;
    // A read-only connection on which every statement of the live questions
    // runs against the tables as they stood at `recording`.
    virtual std::unique_ptr<Connection> openAsOf(const RecordingInfo& recording) = 0;
    // The same answers, for a question that reads every table whole (every
    // user's routes, the review): the tables as they stood are copied into
    // the connection first, which costs time and memory at the start and
    // spares each statement the rows of other recordings. `use` says which
    // indexes the copy is made with.
    std::unique_ptr<Connection> openAsOfCopy(const RecordingInfo& recording, CopyFor use) {
        return copyMaker(recording, use)();
    }
    // openAsOfCopy in two steps: `recording` is checked now, and the function
    // handed back makes the copy when called, on any thread, touching nothing
    // of this source (so that two copies can be made at once). A source
    // without such a form opens the connection now, as openAsOf does, and the
    // function hands it on.
    virtual std::function<std::unique_ptr<Connection>()> copyMaker(const RecordingInfo& recording,
                                                                   CopyFor use) {
        (void)use;
        auto conn = std::make_shared<std::unique_ptr<Connection>>(openAsOf(recording));
        return [conn] { return std::move(*conn); };
    }

    // A cursor over the recordings. This one opens a connection per
    // recording through openAsOf and reads no versions; a source that can
    // move one connection from recording to recording does better.
    virtual std::unique_ptr<AsOfCursor> openCursor();
};

}  // namespace torvane::history

// The history file's own SQLite layer, shared by its opening and its
// recording: the format, what tells a history from any other file, and the
// few statements run on it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/raised_error.h"
#include "database/sqlite_handles.h"

namespace torvane::history {

// The format this program writes and the newest it reads. A later program
// reads every earlier format; a file of a later one is refused.
inline constexpr int kHistoryFormat = 1;
// SQLite's application id in the file's header: "Tvhi".
inline constexpr int32_t kHistoryApplicationId = 0x54766869;
// The function the views read the recording from, registered on each
// connection that reads them.
inline constexpr const char* kAsOfFunction = "torvane_as_of";

// "'path'", as every message names the file.
std::string quotedPath(const std::string& path);

// Registers the text collation, LIKE and torvane_as_of() answering `asOf`.
void prepareHistoryConnection(sqlite3* db, int64_t asOf);
// The same, torvane_as_of() answering whatever `asOf` holds when a statement
// starts: a connection moved to another recording between statements.
void prepareHistoryConnection(sqlite3* db, std::shared_ptr<const int64_t> asOf);

// Why the database attached as `schema` is not a history this program reads,
// and which error that is (kNotAHistory or kNewerHistory); nothing when it is
// one. Raises nothing.
struct HistoryProblem {
    const ErrorKind* kind;
    std::string reason;
};
std::optional<HistoryProblem> historyProblem(sqlite3* db, const std::string& schema);

// Writes the empty history (format, tables, indexes, views) into `db`.
// Raises kRecordingFailed naming `path`.
void createHistorySchema(sqlite3* db, const std::string& path);

// Runs `sql`; the SQLite result code.
int execute(sqlite3* db, const std::string& sql);
StmtHandle prepareStatement(sqlite3* db, const std::string& sql);

// "YYYY-MM-DD HH:MM:SS UTC" for seconds since 1970.
std::string utcText(int64_t seconds);

}  // namespace torvane::history

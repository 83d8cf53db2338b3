// A recording into an open history file: the security tables read from the
// live database and compared with the rows the history holds as current.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "database/database.h"
#include "history/history_file.h"

namespace torvane::history {

// The server and database the history at `path` (open as `db`) belongs to.
std::optional<HistoryOrigin> storedOrigin(sqlite3* db, const std::string& path);

// Records `live` as of `takenAt` into `db`, the history at `path`, in one
// transaction. Raises as HistoryFile::record says.
RecordOutcome recordInto(sqlite3* db, const std::string& path, Connection& live,
                         const HistoryOrigin& origin, int64_t takenAt);

}  // namespace torvane::history

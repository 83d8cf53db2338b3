// The tables of a history as they stood at one of its recordings, copied
// into a connection's memory in the CRM's own shape: for the questions that
// read every table whole (the walk over every user, the review), which then
// read one row where the history's views read each of its versions.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "history/history_source.h"

namespace torvane::history {

// The schema a history is attached as when its tables are copied; the copy
// takes the name the statements read, sysdba.
inline constexpr const char* kCopiedHistorySchema = "history";

// Makes schema sysdba on `db`, an empty database in the connection's memory,
// before the history is attached: a table named without its schema is then
// the copy's, not the history's view of the same name, as SQLite takes the
// database attached first. Raises kNotAHistory naming `path` when it cannot.
void attachCopy(sqlite3* db, const std::string& path);

// Fills sysdba with the rows of the history attached as `from` valid at
// `recording`: each table with the columns the history keeps as the CRM
// declares them, the indexes `use` asks for (the CRM's key and indexes, or
// those the walk over every user reads, named alike), and the planner's
// figures made from its rows; read-only from then on. Raises kNotAHistory
// naming `path` when it cannot.
void copyTablesAsOf(sqlite3* db, const std::string& from, int64_t recording, CopyFor use,
                    const std::string& path);

}  // namespace torvane::history

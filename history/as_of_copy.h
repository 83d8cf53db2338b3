// The tables of a history as they stood at one of its recordings, copied
// into a connection's memory in the CRM's own shape: for the questions that
// read every table whole (the walk over every user, the review), which then
// read one row where the history's views read each of its versions.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace torvane::history {

// The schema a history is attached as when its tables are copied; the copy
// takes the name the statements read, sysdba.
inline constexpr const char* kCopiedHistorySchema = "history";

// Makes schema sysdba on `db`, a database in the connection's memory, and
// fills it with the rows of the history attached as `from` valid at
// `recording`: each table with the columns the history keeps as the CRM
// declares them, its key and the CRM's indexes, and the planner's figures
// made from its rows. Raises kNotAHistory naming `path` when it cannot.
void copyTablesAsOf(sqlite3* db, const std::string& from, int64_t recording,
                    const std::string& path);

}  // namespace torvane::history

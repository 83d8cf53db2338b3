// Writing a database file for the embedded engine: a new file filled by the
// caller, with the text collation and LIKE registered, the planner's
// statistics gathered, and put in place only once it is whole.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

namespace torvane {

// Runs `fill` on a new SQLite file beside `sqlitePath` inside one
// transaction, gathers statistics (table sqlite_stat1) and renames it over
// `sqlitePath`. A RaisedError from `fill` or from writing leaves `sqlitePath`
// as it was and removes the new file.
void buildSqliteFile(const std::string& sqlitePath, const std::function<void(sqlite3*)>& fill);

}  // namespace torvane

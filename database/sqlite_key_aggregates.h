// The embedded engine's aggregates for counting distinct whole numbers over
// many groups of rows (see registerTsqlFunctions in database/sqlite_engine.h).
#pragma once

struct sqlite3;

namespace torvane {

// Registers key_list and key_count on `db`; SQLite's result code.
int registerKeyAggregates(sqlite3* db);

}  // namespace torvane

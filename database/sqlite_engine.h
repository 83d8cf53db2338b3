// The embedded engine: a read-only SQLite file reached as schema "sysdba",
// with the compatibility layer that lets it run the server's queries as
// written (collation "TSQL", LIKE, outer aggregates in subqueries, dates).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "database/database_engine.h"

struct sqlite3;

namespace torvane {

// Registers the collation "TSQL" and the LIKE of the server on `db`. Every
// connection that touches a file of this engine needs it before its first
// statement, since text columns are declared COLLATE TSQL. Also the engine's
// own aggregates, for its statements of its own dialect:
//   key_list(k)   the group's different whole numbers k (NULL left out) as
//                 one list, a blob;
//   key_count(l)  how many different numbers the group's lists l hold.
void registerTsqlFunctions(sqlite3* db);

// Opens the file at `path` read-only; raises when it is missing, unreadable or
// not a database, naming the path.
std::unique_ptr<DatabaseEngine> openSqliteEngine(const std::string& path);

// For files of the program's own kinds that present the CRM tables through
// views (a recorded history): `prepare` runs once on the engine's connection
// before the first attach (the functions the views call), and `check`, in
// place of the test of the columns' collation, after every attach; what it
// returns is why the file cannot be answered from, nothing when it can.
// `schema` is the name the file is attached as. A file attached under
// another name than sysdba leaves that one to the options: `prepare`
// attaches a database as sysdba (one in memory), and `ready`, which runs
// once after the first attach and its check, fills it (the CRM's tables
// copied out of the file).
struct SqliteEngineOptions {
    std::function<void(sqlite3*)> prepare;
    std::function<std::optional<std::string>(sqlite3*)> check;
    std::string schema = "sysdba";
    std::function<void(sqlite3*)> ready;
};
std::unique_ptr<DatabaseEngine> openSqliteEngine(const std::string& path,
                                                 const SqliteEngineOptions& options);

}  // namespace torvane

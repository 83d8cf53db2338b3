// Owning handles for SQLite connections and statements, and the quoting of
// names in the SQL the engine's own code writes.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace torvane {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, SqliteCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// "name" with each '"' inside doubled: a table, column or schema name as SQL.
inline std::string quoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace torvane

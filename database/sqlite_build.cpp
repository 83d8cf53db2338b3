#include "database/sqlite_build.h"

#include <cstdio>
#include <memory>

#include "database/database_errors.h"
#include "database/file_system.h"
#include "database/sqlite_engine.h"
#include "database/sqlite_handles.h"

namespace torvane {

void buildSqliteFile(const std::string& sqlitePath, const std::function<void(sqlite3*)>& fill) {
    std::string temporary = sqlitePath + ".building-" + std::to_string(currentProcessId());
    std::remove(temporary.c_str());
    struct RemoveOnFailure {
        std::string path;
        bool keep = false;
        ~RemoveOnFailure() {
            if (!keep) std::remove(path.c_str());
        }
    } cleanup{temporary};
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(temporary.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        DbHandle db(raw);
        if (rc != SQLITE_OK)
            raiseDatabaseError(kErrUnspecified, "Cannot create the database file '" + temporary +
                                                    "': " + (db ? sqlite3_errmsg(db.get()) : ""));
        registerTsqlFunctions(db.get());
        sqlite3_exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr,
                     nullptr, nullptr);
        fill(db.get());
        char* message = nullptr;
        // Without statistics the planner walks the whole plugin table for the
        // group view; with them it seeks the owners' groups, twenty times and
        // more faster on a large database. The file is only read from now on,
        // so they stay true.
        if (sqlite3_exec(db.get(), "ANALYZE; COMMIT", nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "";
            sqlite3_free(message);
            raiseDatabaseError(kErrUnspecified, "Cannot write the database file: " + text);
        }
    }
    if (!replaceFile(temporary, sqlitePath))
        raiseDatabaseError(kErrUnspecified,
                           "Cannot replace the database file '" + sqlitePath + "'");
    cleanup.keep = true;
}

}  // namespace torvane

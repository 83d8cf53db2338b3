#include "history/as_of_copy.h"

#include "history/history_errors.h"
#include "history/history_store.h"
#include "history/recorded_tables.h"

namespace torvane::history {

namespace {

std::string columnsOf(const std::vector<const char*>& columns) {
    std::string list;
    for (const char* column : columns) {
        if (!list.empty()) list += ", ";
        list += column;
    }
    return list;
}

bool isKey(const RecordedTable& table, const char* column) {
    for (const char* k : table.key)
        if (std::string(k) == column) return true;
    return false;
}

void run(sqlite3* db, const std::string& sql, const std::string& failing, const std::string& path) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw kNotAHistory.error(failing + " the history " + quotedPath(path) + ": " + reason);
    }
}

// Whether the walk over every user reads the index of `table` that is its
// key (0) or the CRM's index `index` (from 1). It finds a batch of users and
// their security rows by id, each user's grants by the user, a code's
// description by the code and the groups by their owner; it never looks a
// group up by its id or by family and name, nor a user by name.
bool walkReads(const RecordedTable& table, int index) {
    const std::string name = table.name;
    if (name == "plugin") return index == 1;
    return index == 0;
}

}  // namespace

void attachCopy(sqlite3* db, const std::string& path) {
    // A private database in memory: each connection has its own, so two
    // connections as of two recordings never meet, whichever threads use them.
    run(db, "ATTACH 'file:torvane-as-of?mode=memory' AS sysdba", "Cannot copy the tables out of",
        path);
}

void copyTablesAsOf(sqlite3* db, const std::string& from, int64_t recording, CopyFor use,
                    const std::string& path) {
    const auto wanted = [use](const RecordedTable& table, int index) {
        return use == CopyFor::AnyQuestion || walkReads(table, index);
    };
    const std::string r = std::to_string(recording);
    // Pages read once each: the history's large cache would only hold them.
    std::string sql = "PRAGMA " + from + ".cache_size = -4096;";
    sql += "BEGIN;";
    for (const auto& table : recordedTables()) {
        const std::string name = std::string("sysdba.") + table.name;
        sql += "CREATE TABLE " + name + " (";
        bool first = true;
        for (const auto& column : table.columns) {
            if (!first) sql += ", ";
            first = false;
            sql += std::string(column.name) + " " + column.declared + " COLLATE TSQL";
            if (isKey(table, column.name)) sql += " NOT NULL";
        }
        sql += ");";
        // In the key's order, as the server keeps a table by its primary key.
        sql += "INSERT INTO " + name + " SELECT " + columnList(table) + " FROM " + from + "." +
               table.name + "_versions WHERE valid_from <= " + r +
               " AND (valid_until IS NULL OR valid_until > " + r + ") ORDER BY " +
               columnsOf(table.key) + ";";
        // The key is indexed but not declared unique: the rows are those the
        // CRM held, whose keys its own rules made unique, and a copy refused
        // over a difference between those rules and ours would answer nothing.
        if (wanted(table, 0))
            sql += "CREATE INDEX " + name + "_key ON " + table.name + " (" + columnsOf(table.key) +
                   ");";
        int n = 0;
        for (const auto& index : table.crmIndexes)
            if (wanted(table, ++n))
                sql += "CREATE INDEX " + name + "_" + std::to_string(n) + " ON " + table.name +
                       " (" + columnsOf(index) + ");";
    }
    // From every row, as the CRM database's own figures are made.
    sql += "PRAGMA analysis_limit = 0; ANALYZE sysdba;";
    sql += "COMMIT;";
    // Read-only from here on, as the views over the file are.
    sql += "PRAGMA query_only = 1;";
    run(db, sql, "Cannot copy the recording " + r + " out of", path);
    // The pages the copy read are not read again.
    sqlite3_db_release_memory(db);
}

}  // namespace torvane::history

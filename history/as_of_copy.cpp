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

}  // namespace

void copyTablesAsOf(sqlite3* db, const std::string& from, int64_t recording,
                    const std::string& path) {
    const std::string r = std::to_string(recording);
    // A private database in memory: each connection has its own, so two
    // connections as of two recordings never meet, whichever threads use them.
    std::string sql = "ATTACH 'file:torvane-as-of?mode=memory' AS sysdba;";
    // Pages read once each: the history's large cache would only hold them.
    sql += "PRAGMA " + from + ".cache_size = -4096;";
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
        sql +=
            "CREATE INDEX " + name + "_key ON " + table.name + " (" + columnsOf(table.key) + ");";
        int n = 0;
        for (const auto& index : table.crmIndexes)
            sql += "CREATE INDEX " + name + "_" + std::to_string(++n) + " ON " + table.name + " (" +
                   columnsOf(index) + ");";
    }
    // From every row, as the CRM database's own figures are made.
    sql += "PRAGMA analysis_limit = 0; ANALYZE sysdba;";
    sql += "COMMIT;";
    // Read-only from here on, as the views over the file are.
    sql += "PRAGMA query_only = 1;";
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw kNotAHistory.error("Cannot copy the recording " + r + " out of the history " +
                                 quotedPath(path) + ": " + reason);
    }
    // The pages the copy read are not read again.
    sqlite3_db_release_memory(db);
}

}  // namespace torvane::history

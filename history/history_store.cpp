#include "history/history_store.h"

#include <ctime>
#include <set>
#include <vector>

#include "database/sqlite_engine.h"
#include "history/history_errors.h"
#include "history/recorded_tables.h"

namespace torvane::history {

namespace {

using AsOfValue = std::shared_ptr<const int64_t>;

void asOf(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, **static_cast<const AsOfValue*>(sqlite3_user_data(ctx)));
}

std::string text(sqlite3_stmt* stmt, int column) {
    const unsigned char* t = sqlite3_column_text(stmt, column);
    return t ? reinterpret_cast<const char*>(t) : "";
}

std::string keyList(const std::vector<const char*>& columns, const char* collation = nullptr) {
    std::string list;
    for (const char* column : columns) {
        if (!list.empty()) list += ", ";
        list += column;
        if (collation) list += std::string(" COLLATE ") + collation;
    }
    return list;
}

}  // namespace

std::string quotedPath(const std::string& path) {
    return "'" + path + "'";
}

int execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

StmtHandle prepareStatement(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    return StmtHandle(raw);
}

void prepareHistoryConnection(sqlite3* db, int64_t recording) {
    prepareHistoryConnection(db, std::make_shared<const int64_t>(recording));
}

void prepareHistoryConnection(sqlite3* db, std::shared_ptr<const int64_t> recording) {
    registerTsqlFunctions(db);
    // The views call it, so it is harmless by SQLite's measure; one value
    // through a statement, so the planner takes it as a constant, which
    // SQLite works out afresh each time a statement starts.
    sqlite3_create_function_v2(db, kAsOfFunction, 0,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               new AsOfValue(std::move(recording)), &asOf, nullptr, nullptr,
                               [](void* p) { delete static_cast<AsOfValue*>(p); });
}

std::optional<HistoryProblem> historyProblem(sqlite3* db, const std::string& schema) {
    const std::string s = quoteName(schema);
    auto id = prepareStatement(db, "PRAGMA " + s + ".application_id");
    if (!id || sqlite3_step(id.get()) != SQLITE_ROW)
        return HistoryProblem{&kNotAHistory, std::string("it cannot be read as a database (") +
                                                 sqlite3_errmsg(db) + ")"};
    const int64_t application = sqlite3_column_int64(id.get(), 0);
    id.reset();
    if (application != kHistoryApplicationId) {
        std::set<std::string> tables;
        auto names = prepareStatement(
            db, "SELECT lower(name) FROM " + s + ".sqlite_schema WHERE type IN ('table', 'view')");
        while (names && sqlite3_step(names.get()) == SQLITE_ROW)
            tables.insert(text(names.get(), 0));
        if (tables.count("userinfo") || tables.count("plugin") || tables.count("secrights"))
            return HistoryProblem{&kNotAHistory, "it is a CRM database, not a history"};
        if (tables.empty()) return HistoryProblem{&kNotAHistory, "it is an empty database"};
        return HistoryProblem{&kNotAHistory, "it is a database of another kind"};
    }
    auto format = prepareStatement(db, "SELECT value FROM " + s + ".meta WHERE name = 'format'");
    if (!format || sqlite3_step(format.get()) != SQLITE_ROW)
        return HistoryProblem{&kNotAHistory, "its description of itself is missing (" +
                                                 std::string(sqlite3_errmsg(db)) + ")"};
    const int64_t version = sqlite3_column_int64(format.get(), 0);
    if (version > kHistoryFormat)
        return HistoryProblem{&kNewerHistory, "it is of format " + std::to_string(version) +
                                                  ", written by a newer Torvane; this one reads "
                                                  "formats up to " +
                                                  std::to_string(kHistoryFormat)};
    if (version < 1)
        return HistoryProblem{&kNotAHistory,
                              "its format " + std::to_string(version) + " is not one of Torvane's"};
    return std::nullopt;
}

void createHistorySchema(sqlite3* db, const std::string& path) {
    std::string sql;
    sql += "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) + ";";
    sql += "BEGIN;";
    sql += "CREATE TABLE meta (name TEXT PRIMARY KEY, value);";
    sql += "INSERT INTO meta VALUES ('format', " + std::to_string(kHistoryFormat) + ");";
    sql +=
        "CREATE TABLE recording (id INTEGER PRIMARY KEY, taken_at INTEGER NOT NULL, "
        "changes INTEGER NOT NULL);";
    for (const auto& table : recordedTables()) {
        const std::string versions = std::string(table.name) + "_versions";
        sql += "CREATE TABLE " + versions + " (";
        for (const auto& column : table.columns)
            sql += std::string(column.name) + " " + column.declared + " COLLATE TSQL, ";
        sql += "valid_from INTEGER NOT NULL, valid_until INTEGER);";
        // As the CRM's own keys and indexes, for the statements run through
        // the views, each followed by the recordings a row is valid between:
        // an index that answers a statement in the CRM answers it here too,
        // without a look at the rows themselves.
        sql += "CREATE INDEX " + versions + "_key ON " + versions + " (" + keyList(table.key) +
               ", valid_from, valid_until);";
        int n = 0;
        for (const auto& index : table.indexes)
            sql += "CREATE INDEX " + versions + "_" + std::to_string(++n) + " ON " + versions +
                   " (" + keyList(index) + ", valid_from, valid_until);";
        // The current rows byte for byte, for the next recording to compare with.
        sql += "CREATE INDEX " + versions + "_current ON " + versions + " (" +
               keyList(table.key, "BINARY") + ") WHERE valid_until IS NULL;";
        // Nearly every row of a table is valid at any recording; told so, the
        // planner joins the tables as it does in the CRM database instead of
        // taking the test for one that leaves few rows.
        sql += "CREATE VIEW " + std::string(table.name) + " AS SELECT " + columnList(table) +
               " FROM " + versions + " WHERE likely(valid_from <= " + kAsOfFunction +
               "()) AND likely(valid_until IS NULL OR valid_until > " + kAsOfFunction + "());";
    }
    sql += "COMMIT;";
    if (execute(db, sql) != SQLITE_OK)
        throw kRecordingFailed.error("Cannot make the history " + quotedPath(path) + ": " +
                                     sqlite3_errmsg(db));
}

std::string utcText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &t);
#else
    gmtime_r(&t, &parts);
#endif
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return buffer;
}

}  // namespace torvane::history

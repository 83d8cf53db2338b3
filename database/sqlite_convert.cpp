/*
 * Copies a SQLite file table by table into a new one in which each column compares text by the
 * server's rules. convertSqliteDatabase checks the source, opens it read-only and does the copying
 * in the callback that buildSqliteFile runs on the new connection. One column list per table, read
 * from the source, drives both the new definition and the row copy, so names and order agree.
 * Unique constraints follow once a table's rows are in, and the stored index and view statements
 * run last, when the tables exist. A failure raises out of the callback, so a partial copy does
 * not replace the target.
 */
#include "database/sqlite_convert.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "database/database_errors.h"
#include "database/sqlite_build.h"
#include "database/sqlite_engine.h"
#include "database/sqlite_file_check.h"
#include "database/sqlite_handles.h"
#include "database/tsql_collation.h"
#include "database/tsql_tokenizer.h"
#include "text/case_fold.h"

namespace torvane {

namespace {

// NULL and empty text both come back as "". The text is copied because SQLite's pointer does not
// outlast the next step of the statement.
std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* t = sqlite3_column_text(stmt, column);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// `db` must be the connection whose call just failed, since the message is that connection's
// latest error: copyRows passes `to` for a failed insert and `from` for a failed read.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    raiseDatabaseError(kErrUnspecified, what + ": " + sqlite3_errmsg(db));
}

StmtHandle prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) fail(db, sql);
    return StmtHandle(raw);
}

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The reason is copied before its buffer is freed, and the buffer is freed before the
        // raise, which would otherwise leak it. Freeing a null message does nothing.
        std::string reason = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        raiseDatabaseError(kErrUnspecified, reason + "\nStatement: " + sql.substr(0, 500));
    }
}

struct Column {
    std::string name;
    std::string type;
    bool notNull = false;
    std::string defaultValue;  // SQL text, empty for none
    int keyPosition = 0;       // 1, 2, ... in the primary key; 0 when not in it
};

std::vector<Column> columnsOf(sqlite3* from, const std::string& table) {
    std::vector<Column> columns;
    // table_xinfo, unlike table_info, also lists generated columns. They become ordinary columns
    // in the copy, holding the values the source gives when its rows are read.
    StmtHandle info = prepare(from, "PRAGMA table_xinfo(" + quoteName(table) + ")");
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        columns.push_back(
            {columnText(info.get(), 1), columnText(info.get(), 2),
             sqlite3_column_int(info.get(), 3) != 0,
             sqlite3_column_type(info.get(), 4) == SQLITE_NULL ? "" : columnText(info.get(), 4),
             sqlite3_column_int(info.get(), 5)});
    return columns;
}

std::string createTable(const std::string& table, const std::vector<Column>& columns) {
    std::string sql = "CREATE TABLE " + quoteName(table) + " (";
    std::vector<std::string> key;
    for (const Column& c : columns) {
        if (&c != &columns.front()) sql += ", ";
        sql += quoteName(c.name);
        if (!c.type.empty()) sql += " " + c.type;
        // Every column: whatever its declared type, SQLite stores text in it as
        // the other program wrote it, and the rules touch only text values.
        sql += std::string(" COLLATE ") + kTsqlCollationName;
        if (c.notNull) sql += " NOT NULL";
        if (!c.defaultValue.empty()) sql += " DEFAULT (" + c.defaultValue + ")";
        // Key order can differ from column order. For columns a, b with PRIMARY KEY (b, a), a has
        // position 2, so `key` grows to two slots and a takes the second; b then fills the first.
        if (c.keyPosition > 0) {
            if (key.size() < static_cast<size_t>(c.keyPosition))
                key.resize(static_cast<size_t>(c.keyPosition));
            key[static_cast<size_t>(c.keyPosition) - 1] = quoteName(c.name);
        }
    }
    if (!key.empty()) {
        sql += ", PRIMARY KEY (";
        for (size_t k = 0; k < key.size(); ++k) sql += (k ? ", " : "") + key[k];
        sql += ")";
    }
    return sql + ")";
}

void copyRows(sqlite3* from, sqlite3* to, const std::string& table,
              const std::vector<Column>& columns) {
    std::string names, slots;
    for (const Column& c : columns) {
        names += (names.empty() ? "" : ", ") + quoteName(c.name);
        // Three columns give "?, ?, ?", one slot per name and in the same order, which the binding
        // by index below relies on.
        slots += slots.empty() ? "?" : ", ?";
    }
    StmtHandle read = prepare(from, "SELECT " + names + " FROM " + quoteName(table));
    StmtHandle write =
        prepare(to, "INSERT INTO " + quoteName(table) + " (" + names + ") VALUES (" + slots + ")");
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        // A statement that has run must be reset before it takes new values. Its old bindings
        // survive the reset, but the loop below overwrites each of them.
        sqlite3_reset(write.get());
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            sqlite3_bind_value(write.get(), c + 1, sqlite3_column_value(read.get(), c));
        if (sqlite3_step(write.get()) != SQLITE_DONE)
            fail(to, "Cannot copy the rows of table " + table +
                         " (rows that differ only in letter case or trailing blanks are one "
                         "under the server's rules)");
    }
    // The loop also ends when a read fails. Without this test a source that breaks off halfway
    // would pass for a complete copy.
    if (rc != SQLITE_DONE) fail(from, "Cannot read the rows of table " + table);
}

// Unique constraints written into a table's definition have no statement of
// their own in the schema: they become unique indexes.
void copyUniqueConstraints(sqlite3* from, sqlite3* to, const std::string& table) {
    StmtHandle list = prepare(from, "PRAGMA index_list(" + quoteName(table) + ")");
    int made = 0;
    while (sqlite3_step(list.get()) == SQLITE_ROW) {
        // Column 3 is the index's origin. Only "u", a UNIQUE constraint, is handled here: "pk" is
        // already in the new table's definition, and "c" comes from a CREATE INDEX statement that
        // is run later.
        if (columnText(list.get(), 3) != "u") continue;
        StmtHandle info =
            prepare(from, "PRAGMA index_info(" + quoteName(columnText(list.get(), 1)) + ")");
        std::string columns;
        while (sqlite3_step(info.get()) == SQLITE_ROW)
            columns += (columns.empty() ? "" : ", ") + quoteName(columnText(info.get(), 2));
        // The second constraint of table orders becomes orders_unique_2. The index takes the
        // columns' collation, so values that differ only in letter case make this statement fail
        // and end the conversion.
        exec(to, "CREATE UNIQUE INDEX " + quoteName(table + "_unique_" + std::to_string(++made)) +
                     " ON " + quoteName(table) + " (" + columns + ")");
    }
}

}  // namespace

void convertSqliteDatabase(const std::string& fromPath, const std::string& toPath) {
    struct stat seen {};
    // Checked before SQLite sees the file, because opening reads nothing yet and SQLite would take
    // an empty file for a database without tables.
    if (auto problem = sqliteFileProblem(fromPath, seen))
        raiseDatabaseError(kErrUnspecified, "Cannot convert '" + fromPath + "': " + *problem);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(fromPath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands back a connection even when opening fails, so the handle takes it
    // before `rc` is tested. It is null only when no connection could be allocated, hence the test
    // on `from` below.
    DbHandle from(raw);
    if (rc != SQLITE_OK)
        raiseDatabaseError(kErrUnspecified, "Cannot convert '" + fromPath +
                                                "': " + (from ? sqlite3_errmsg(from.get()) : ""));
    // Views and indexes may name collations and functions of the engine.
    registerTsqlFunctions(from.get());
    buildSqliteFile(toPath, [&](sqlite3* to) {
        // Names starting with sqlite_ belong to SQLite itself, which refuses to create tables so
        // named.
        StmtHandle tables = prepare(from.get(),
                                    "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND "
                                    "substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid");
        while (sqlite3_step(tables.get()) == SQLITE_ROW) {
            const std::string table = columnText(tables.get(), 0);
            if (text::startsWithNoCase(columnText(tables.get(), 1), "create virtual"))
                raiseDatabaseError(kErrUnspecified, "Cannot convert the virtual table " + table);
            const std::vector<Column> columns = columnsOf(from.get(), table);
            exec(to, createTable(table, columns));
            copyRows(from.get(), to, table, columns);
            copyUniqueConstraints(from.get(), to, table);
        }
        // Indexes and views as their own statements wrote them; the indexes
        // now order text as the server does, through the columns' collation.
        StmtHandle rest = prepare(from.get(),
                                  "SELECT sql FROM sqlite_schema WHERE type IN ('index', 'view') "
                                  "AND sql IS NOT NULL ORDER BY type = 'view', rowid");
        while (sqlite3_step(rest.get()) == SQLITE_ROW) exec(to, columnText(rest.get(), 0));
    });
}

}  // namespace torvane

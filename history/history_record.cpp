#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "database/iso_datetime.h"
#include "database/tsql_collation.h"
#include "history/history_errors.h"
#include "history/history_recorder.h"
#include "history/history_store.h"
#include "history/planner_figures.h"
#include "history/recorded_tables.h"
#include "visibility/routes.h"

namespace torvane::history {

namespace {

// Rows read from the live database per statement: the rows of one statement
// are held whole while they are read, and the plugin table alone can have
// hundreds of thousands.
constexpr int kBatchRows = 10000;

bool ownError(int32_t number) {
    for (int32_t own : {kErrNotAHistory, kErrNewerHistory, kErrOtherDatabase, kErrClockWentBack,
                        kErrRecordingBusy, kErrRecordingFailed, kErrNotRecorded})
        if (number == own) return true;
    return false;
}

// The statement reading the next batch of `table` after the row whose key was
// `after` (the first batch when empty), in the key's order as the server
// sorts it, so that the server's own comparison pages through the rows.
std::string batchStatement(const RecordedTable& table, SqlDialect dialect,
                           const std::vector<std::string>& after) {
    std::string q = "select ";
    if (dialect == SqlDialect::TransactSql) q += "top (" + std::to_string(kBatchRows) + ") ";
    q += columnList(table) + " from sysdba." + table.name + " ";
    if (!after.empty()) {
        // (k1 > a1) or (k1 = a1 and k2 > a2) ...
        q += "where ";
        for (std::size_t i = 0; i < table.key.size(); ++i) {
            if (i > 0) q += " or ";
            q += "(";
            for (std::size_t j = 0; j < i; ++j)
                q += std::string(table.key[j]) + " = " + tsqlLiteral(after[j]) + " and ";
            q += std::string(table.key[i]) + " > " + tsqlLiteral(after[i]) + ")";
        }
        q += " ";
    }
    q += "order by ";
    for (std::size_t i = 0; i < table.key.size(); ++i)
        q += (i ? ", " : "") + std::string(table.key[i]);
    if (dialect == SqlDialect::EmbeddedSqlite) q += " limit " + std::to_string(kBatchRows);
    return q;
}

// A text is bound where the row holds it (it is not copied): the row stays as
// it is until the statement has run, and every parameter is bound again
// before the next run.
void bind(sqlite3_stmt* stmt, int at, const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    else if (const auto* i = std::get_if<int64_t>(&value))
        sqlite3_bind_int64(stmt, at, *i);
    else if (const auto* d = std::get_if<double>(&value))
        sqlite3_bind_double(stmt, at, *d);
    else if (const auto* t = std::get_if<DateTime>(&value)) {
        const std::string iso = formatIsoDateTime(*t);
        sqlite3_bind_text(stmt, at, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    } else
        sqlite3_bind_null(stmt, at);
}

std::string keyText(const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    return {};
}

// Column `c` of the rows at `a` and `b` in the order of SQLite's BINARY
// collation: NULL, then numbers by value, then text and blobs by their bytes.
int compareValues(sqlite3_stmt* a, sqlite3_stmt* b, int c) {
    const auto rank = [](int type) {
        return type == SQLITE_NULL                              ? 0
               : type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 1
               : type == SQLITE_TEXT                            ? 2
                                                                : 3;
    };
    const int ta = sqlite3_column_type(a, c), tb = sqlite3_column_type(b, c);
    if (rank(ta) != rank(tb)) return rank(ta) < rank(tb) ? -1 : 1;
    switch (rank(ta)) {
        case 0:
            return 0;
        case 1:
            if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
                const sqlite3_int64 x = sqlite3_column_int64(a, c), y = sqlite3_column_int64(b, c);
                return x < y ? -1 : x > y ? 1 : 0;
            } else {
                // Exact for every 64-bit integer, as SQLite compares them.
                const long double x =
                    ta == SQLITE_INTEGER ? sqlite3_column_int64(a, c) : sqlite3_column_double(a, c);
                const long double y =
                    tb == SQLITE_INTEGER ? sqlite3_column_int64(b, c) : sqlite3_column_double(b, c);
                return x < y ? -1 : x > y ? 1 : 0;
            }
        default: {
            const void* x = ta == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(a, c))
                                              : sqlite3_column_blob(a, c);
            const int nx = sqlite3_column_bytes(a, c);
            const void* y = tb == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(b, c))
                                              : sqlite3_column_blob(b, c);
            const int ny = sqlite3_column_bytes(b, c);
            const int common = std::memcmp(x, y, static_cast<std::size_t>(std::min(nx, ny)));
            if (common != 0) return common < 0 ? -1 : 1;
            return nx < ny ? -1 : nx > ny ? 1 : 0;
        }
    }
}

struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using ValueHandle = std::unique_ptr<sqlite3_value, ValueFree>;

class Recorder {
  public:
    Recorder(sqlite3* db, const std::string& path) : db_(db), path_(path) {}

    [[noreturn]] void failWrite(const std::string& doing) {
        throw kRecordingFailed.error("The recording into the history " + quotedPath(path_) +
                                     " failed while " + doing + " (" + sqlite3_errmsg(db_) +
                                     "); the history is as it was");
    }

    void run(const std::string& sql, const std::string& doing) {
        if (execute(db_, sql) != SQLITE_OK) failWrite(doing);
    }

    StmtHandle statement(const std::string& sql, const std::string& doing) {
        auto stmt = prepareStatement(db_, sql);
        if (!stmt) failWrite(doing);
        return stmt;
    }

    // The rows of `table` now, into temp.live_<table>.
    void stage(Connection& live, const RecordedTable& table) {
        const std::string staged = std::string("live_") + table.name;
        const std::string doing = std::string("copying the table ") + table.name;
        std::string columns, key;
        for (const auto& c : table.columns)
            columns += (columns.empty() ? "" : ", ") + std::string(c.name) + " " + c.declared;
        for (const char* k : table.key) key += (key.empty() ? "" : ", ") + std::string(k);
        // Kept in the order of the key's bytes, as the comparison walks it. Byte
        // for byte, a key names one row in the CRM database (its keys are unique
        // under the server's rules, and so byte for byte too), and never NULL.
        run("DROP TABLE IF EXISTS temp." + staged + "; CREATE TEMP TABLE " + staged + " (" +
                columns + ", PRIMARY KEY (" + key + ")) WITHOUT ROWID",
            doing);
        std::string marks;
        for (std::size_t i = 0; i < table.columns.size(); ++i) marks += i ? ", ?" : "?";
        auto insert = statement("INSERT INTO temp." + staged + " VALUES (" + marks + ")", doing);
        const int count = static_cast<int>(table.columns.size());
        std::vector<std::string> after;
        for (;;) {
            int rows = 0;
            std::vector<std::string> last;
            // Each row into the table as it is read: the engine's rows are then
            // never held a batch at a time.
            live.ExecuteEachRow(
                batchStatement(table, live.dialect(), after), [&](const Recordset& rs) {
                    for (int c = 0; c < count; ++c) bind(insert.get(), c + 1, rs.Fields(c));
                    if (sqlite3_step(insert.get()) != SQLITE_DONE)
                        failWrite(sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY
                                      ? doing + ": it holds two rows with the same key"
                                      : doing);
                    sqlite3_reset(insert.get());
                    if (++rows == kBatchRows) {
                        last.clear();
                        for (std::size_t k = 0; k < table.key.size(); ++k)
                            last.push_back(keyText(rs.Fields(static_cast<int>(k))));
                    }
                });
            if (rows < kBatchRows) break;
            if (last == after)
                throw kRecordingFailed.error("The recording into the history " + quotedPath(path_) +
                                             " failed: the rows of " + table.name +
                                             " could not be read in order; the "
                                             "history is as it was");
            after = std::move(last);
        }
    }

    // Ends the current versions that the live rows no longer hold byte for
    // byte, and begins one for each live row that is not current already.
    // Keys and values are compared byte for byte, so a name changed only in
    // letter case, or an id that gained a trailing blank, is a new version;
    // the versions of one row are those whose keys the server's rules call
    // equal, which the key's index (in the server's collation) keeps together.
    //
    // The current versions and the live rows are walked side by side in the
    // order of their keys' bytes, the current ones through their own index,
    // which holds every column: one pass over each, reading neither the
    // versions of the past nor a row of the table for each current one.
    long compare(const RecordedTable& table, int64_t recording) {
        const std::string versions = std::string(table.name) + "_versions";
        const std::string staged = std::string("temp.live_") + table.name;
        const std::string doing = std::string("comparing the table ") + table.name;
        const int keys = static_cast<int>(table.key.size());
        const int columns = static_cast<int>(table.columns.size());
        const std::string r = std::to_string(recording);
        std::string order;
        for (const char* k : table.key)
            order += (order.empty() ? "" : ", ") + std::string(k) + " COLLATE BINARY";
        // Into an empty table (the first recording) every live row goes, and
        // the indexes are made after, from the rows sorted once.
        if (const auto indexes = emptyTablesIndexes(versions)) {
            for (const auto& [name, sql] : *indexes) run("DROP INDEX " + quoteName(name), doing);
            run("INSERT INTO " + versions + " (" + columnList(table) + ", valid_from) SELECT " +
                    columnList(table) + ", " + r + " FROM " + staged + " ORDER BY " + order,
                doing);
            const long begun = sqlite3_changes(db_);
            for (const auto& [name, sql] : *indexes) run(sql, doing);
            opened_ += begun;
            run("DROP TABLE " + staged, doing);
            return begun;
        }
        keepCurrentRowsIndex(table);
        auto current = statement("SELECT rowid, " + columnList(table) + " FROM " + versions +
                                     " WHERE valid_until IS NULL ORDER BY " + order,
                                 doing);
        auto live = statement(
            "SELECT 0, " + columnList(table) + " FROM " + staged + " ORDER BY " + order, doing);
        const auto next = [&](sqlite3_stmt* stmt) {
            const int rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) failWrite(doing);
            return rc == SQLITE_ROW;
        };
        std::vector<sqlite3_int64> ended;
        // The keys of the live rows to begin, one after the other.
        std::vector<ValueHandle> begun;
        const auto begin = [&] {
            for (int c = 1; c <= keys; ++c) {
                begun.emplace_back(sqlite3_value_dup(sqlite3_column_value(live.get(), c)));
                if (!begun.back()) failWrite(doing);
            }
        };
        bool atCurrent = next(current.get()), atLive = next(live.get());
        while (atCurrent || atLive) {
            // Which comes first: the current version (< 0), the live row
            // (> 0), or neither, both holding the same key.
            int first = 0;
            if (!atCurrent)
                first = 1;
            else if (!atLive)
                first = -1;
            else
                for (int c = 1; c <= keys && first == 0; ++c)
                    first = compareValues(current.get(), live.get(), c);
            if (first < 0) {
                ended.push_back(sqlite3_column_int64(current.get(), 0));
                atCurrent = next(current.get());
            } else if (first > 0) {
                begin();
                atLive = next(live.get());
            } else {
                bool same = true;
                for (int c = keys + 1; c <= columns && same; ++c)
                    same = compareValues(current.get(), live.get(), c) == 0;
                if (!same) {
                    ended.push_back(sqlite3_column_int64(current.get(), 0));
                    begin();
                }
                atCurrent = next(current.get());
                atLive = next(live.get());
            }
        }
        current.reset();
        live.reset();
        auto end = statement("UPDATE " + versions + " SET valid_until = " + r + " WHERE rowid = ?1",
                             doing);
        for (const sqlite3_int64 row : ended) {
            sqlite3_bind_int64(end.get(), 1, row);
            if (sqlite3_step(end.get()) != SQLITE_DONE) failWrite(doing);
            sqlite3_reset(end.get());
        }
        std::string byKey;
        for (int c = 1; c <= keys; ++c)
            byKey +=
                std::string(c > 1 ? " AND " : "") + table.key[c - 1] + " = ?" + std::to_string(c);
        auto insert = statement("INSERT INTO " + versions + " (" + columnList(table) +
                                    ", valid_from) SELECT " + columnList(table) + ", " + r +
                                    " FROM " + staged + " WHERE " + byKey,
                                doing);
        for (std::size_t at = 0; at < begun.size(); at += static_cast<std::size_t>(keys)) {
            for (int c = 1; c <= keys; ++c)
                sqlite3_bind_value(insert.get(), c,
                                   begun[at + static_cast<std::size_t>(c - 1)].get());
            if (sqlite3_step(insert.get()) != SQLITE_DONE || sqlite3_changes(db_) != 1)
                failWrite(doing);
            sqlite3_reset(insert.get());
        }
        const std::size_t opened = begun.size() / static_cast<std::size_t>(keys);
        opened_ += static_cast<int64_t>(opened);
        run("DROP TABLE " + staged, doing);
        return static_cast<long>(ended.size() + opened);
    }

    // The index of the current versions as this program makes it, made anew
    // in a history written before (its figures made at the end of the night).
    void keepCurrentRowsIndex(const RecordedTable& table) {
        const std::string name = std::string(table.name) + "_versions_current";
        const std::string doing = "making the index " + name;
        const std::string sql = currentRowsIndex(table);
        auto stored = statement("SELECT sql FROM sqlite_schema WHERE name = ?1", doing);
        sqlite3_bind_text(stored.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stored.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) failWrite(doing);
        if (rc == SQLITE_ROW &&
            sql == reinterpret_cast<const char*>(sqlite3_column_text(stored.get(), 0)))
            return;
        stored.reset();
        run("DROP INDEX IF EXISTS " + quoteName(name) + "; " + sql, doing);
        if (forgetFigures(db_, name) != SQLITE_OK) failWrite(doing);
    }

    // The indexes of `table` (name and statement) when it holds no row.
    std::optional<std::vector<std::pair<std::string, std::string>>> emptyTablesIndexes(
        const std::string& table) {
        const std::string doing = "looking at the table " + table;
        std::vector<std::pair<std::string, std::string>> indexes;
        auto any = statement("SELECT 1 FROM " + table + " LIMIT 1", doing);
        const int rc = sqlite3_step(any.get());
        if (rc == SQLITE_ROW) return std::nullopt;
        if (rc != SQLITE_DONE) failWrite(doing);
        auto list = statement(
            "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL AND "
            "tbl_name = ?1 ORDER BY rowid",
            doing);
        sqlite3_bind_text(list.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
        int listed;
        while ((listed = sqlite3_step(list.get())) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1)));
        if (listed != SQLITE_DONE) failWrite(doing);
        return indexes;
    }

    // The row versions begun so far.
    int64_t opened() const { return opened_; }

  private:
    sqlite3* db_;
    const std::string& path_;
    int64_t opened_ = 0;
};

// The page caches a recording works with, put back as they were after it.
// The pages it changes lie all over a large history (an index of owners or
// families has its entries of one night anywhere): a larger cache writes each
// of them once, at the commit, rather than again and again as the cache
// makes room. The CRM file's pages, on the other hand, are each read once, in
// the keys' order; the embedded engine's cache, sized for the questions that
// read pages again, only holds memory then.
class PageCaches {
  public:
    PageCaches(sqlite3* db, Connection& live) : db_(db), live_(live) {
        if (auto stmt = prepareStatement(db_, "PRAGMA main.cache_size");
            stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
            history_ = sqlite3_column_int64(stmt.get(), 0);
            execute(db_, "PRAGMA main.cache_size = " + std::to_string(kHistoryCacheKb));
        }
        if (live_.dialect() != SqlDialect::EmbeddedSqlite) return;
        try {
            auto rs = live_.Execute("PRAGMA sysdba.cache_size");
            if (rs->atEOF()) return;
            // Only ever lowered (sizes in KB are negative: the larger, the lower).
            if (const auto* size = std::get_if<int64_t>(&rs->Fields(0));
                size && *size < kLiveCacheKb) {
                live_.Execute("PRAGMA sysdba.cache_size = " + std::to_string(kLiveCacheKb));
                liveSize_ = *size;
            }
        } catch (const RaisedError&) {
            // The reading itself tells the same failure if it is one.
        }
    }
    ~PageCaches() {
        if (history_) execute(db_, "PRAGMA main.cache_size = " + std::to_string(*history_));
        if (!liveSize_) return;
        try {
            live_.Execute("PRAGMA sysdba.cache_size = " + std::to_string(*liveSize_));
        } catch (const RaisedError&) {
            // A connection that fails now fails its next statement too.
        }
    }
    PageCaches(const PageCaches&) = delete;
    PageCaches& operator=(const PageCaches&) = delete;

  private:
    // In SQLite's terms: a negative size is in KiB.
    static constexpr int64_t kHistoryCacheKb = -16384;
    static constexpr int64_t kLiveCacheKb = -16384;
    sqlite3* db_;
    Connection& live_;
    std::optional<int64_t> history_, liveSize_;
};

std::optional<std::string> metaText(sqlite3* db, const char* name) {
    auto stmt =
        prepareStatement(db, std::string("SELECT value FROM meta WHERE name = '") + name + "'");
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
    const unsigned char* t = sqlite3_column_text(stmt.get(), 0);
    return std::string(t ? reinterpret_cast<const char*>(t) : "");
}

std::string originText(const HistoryOrigin& o) {
    return "server '" + o.server + "', database '" + o.database + "'";
}

}  // namespace

std::optional<HistoryOrigin> storedOrigin(sqlite3* db, const std::string&) {
    auto server = metaText(db, "server");
    auto database = metaText(db, "database");
    if (!server || !database) return std::nullopt;
    return HistoryOrigin{*server, *database};
}

RecordOutcome recordInto(sqlite3* db, const std::string& path, Connection& live,
                         const HistoryOrigin& origin, int64_t takenAt) {
    // Another recorder holding the file is told at once, not waited for.
    sqlite3_busy_timeout(db, 0);
    const int begun = execute(db, "BEGIN IMMEDIATE");
    sqlite3_busy_timeout(db, 10000);
    if (begun != SQLITE_OK) {
        if ((begun & 0xFF) == SQLITE_BUSY || (begun & 0xFF) == SQLITE_LOCKED)
            throw kRecordingBusy.error("Another recording into the history " + quotedPath(path) +
                                       " is in progress; nothing was recorded. Try again "
                                       "when it has finished.");
        throw kRecordingFailed.error("Cannot record into the history " + quotedPath(path) + ": " +
                                     sqlite3_errmsg(db));
    }
    struct Rollback {
        sqlite3* db;
        bool done = false;
        ~Rollback() {
            if (!done) execute(db, "ROLLBACK");
        }
    } rollback{db};
    const PageCaches caches(db, live);

    const auto number = [&](const char* name) -> int64_t {
        const auto value = metaText(db, name);
        return value ? std::stoll(*value) : 0;
    };
    Recorder recorder(db, path);
    const auto stored = storedOrigin(db, path);
    if (stored && (tsqlCompare(stored->server, origin.server) != 0 ||
                   tsqlCompare(stored->database, origin.database) != 0))
        throw kOtherDatabase.error("The history " + quotedPath(path) + " belongs to " +
                                   originText(*stored) + "; the connection is to " +
                                   originText(origin) + ". Nothing was recorded.");
    int64_t last = 0, lastTaken = 0;
    {
        auto stmt =
            recorder.statement("SELECT id, taken_at FROM recording ORDER BY id DESC LIMIT 1",
                               "reading the recordings");
        if (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            last = sqlite3_column_int64(stmt.get(), 0);
            lastTaken = sqlite3_column_int64(stmt.get(), 1);
            if (takenAt < lastTaken)
                throw kClockWentBack.error("The recording time " + utcText(takenAt) +
                                           " is before the last recording in the history " +
                                           quotedPath(path) + ", " + utcText(lastTaken) +
                                           ": the clock went back. Nothing was recorded.");
        }
    }
    const int64_t id = last + 1;
    long changes = 0;
    try {
        for (const auto& table : recordedTables()) {
            recorder.stage(live, table);
            changes += recorder.compare(table, id);
        }
    } catch (const RaisedError& e) {
        if (ownError(e.number())) throw;
        throw kRecordingFailed.error("The recording into the history " + quotedPath(path) +
                                     " failed while reading the database (" + e.description() +
                                     "); the history is as it was");
    }
    recorder.run("INSERT INTO recording VALUES (" + std::to_string(id) + ", " +
                     std::to_string(takenAt) + ", " + std::to_string(changes) + ")",
                 "adding the recording");
    if (!stored) {
        auto meta = recorder.statement("INSERT INTO meta VALUES ('server', ?1), ('database', ?2)",
                                       "naming the database");
        sqlite3_bind_text(meta.get(), 1, origin.server.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(meta.get(), 2, origin.database.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(meta.get()) != SQLITE_DONE) recorder.failWrite("naming the database");
    }
    const int64_t versions = number("versions") + recorder.opened();
    const std::string meta =
        "INSERT OR REPLACE INTO meta VALUES ('versions', " + std::to_string(versions) + ")";
    recorder.run(meta, "counting the row versions");
    // Last, so that they count every row written.
    if (refreshPlannerFigures(db, versions) != SQLITE_OK)
        recorder.failWrite("updating the planner's figures");
    if (execute(db, "COMMIT") != SQLITE_OK) recorder.failWrite("writing the history");
    rollback.done = true;
    return RecordOutcome{RecordingInfo{id, takenAt, changes}};
}

}  // namespace torvane::history

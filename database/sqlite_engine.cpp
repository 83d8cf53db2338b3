#include "database/sqlite_engine.h"

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "database/database_errors.h"
#include "database/iso_datetime.h"
#include "database/sqlite_key_aggregates.h"
#include "database/sqlite_file_check.h"
#include "database/sqlite_handles.h"
#include "database/table_recordset.h"
#include "database/tsql_collation.h"
#include "database/tsql_like.h"
#include "database/tsql_rewrite.h"
#include "database/tsql_tokenizer.h"

namespace torvane {

namespace {

using Clock = std::chrono::steady_clock;

int collate(void*, int na, const void* a, int nb, const void* b) {
    return tsqlCompare(std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
                       std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)));
}

std::string_view textArg(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string_view(reinterpret_cast<const char*>(t),
                                static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

// like(pattern, value [, escape]): SQLite passes the pattern first.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::optional<char32_t> escape;
    if (argc == 3) {
        std::string_view e = textArg(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = static_cast<unsigned char>(e[0]);
    }
    sqlite3_result_int(ctx, tsqlLike(textArg(argv[1]), textArg(argv[0]), escape) ? 1 : 0);
}

void check(sqlite3* db, int rc, const std::string& what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    raiseDatabaseError(kErrUnspecified, what + ": " + sqlite3_errmsg(db));
}

bool looksLikeIsoDate(const unsigned char* t, int n) {
    return n >= 10 && n <= 29 && t[4] == '-' && t[7] == '-' && t[0] >= '0' && t[0] <= '9';
}

std::string fileUri(const std::string& path) {
    std::string uri = "file:";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?mode=ro";
}

// Failures that say the file under a running statement is no longer what the
// statement started on.
bool fileTrouble(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR;
}

// The engine's connection, the file not yet attached. A connection is used by
// one thread at a time, as every Connection is: without its own lock each
// step of a statement takes none (the library's shared state keeps its own).
DbHandle openEngineConnection() {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK)
        raiseDatabaseError(kErrUnspecified, "Cannot start the embedded database engine: " +
                                                std::string(db ? sqlite3_errmsg(db.get()) : ""));
    sqlite3_extended_result_codes(db.get(), 1);
    registerTsqlFunctions(db.get());
    return db;
}

class SqliteEngine : public DatabaseEngine {
  public:
    SqliteEngine(DbHandle db, std::string path, SqliteEngineOptions options)
        : db_(std::move(db)), path_(std::move(path)), options_(std::move(options)) {
        if (options_.prepare) options_.prepare(db_.get());
        attach();
        if (options_.ready) options_.ready(db_.get());
    }

    std::unique_ptr<Recordset> execute(const std::string& commandText,
                                       int32_t timeoutSeconds) override {
        const std::string sql = begin(commandText, timeoutSeconds);
        const Unhook unhook{db_.get()};
        std::unique_ptr<TableRecordset> result;
        const char* next = sql.c_str();
        const char* end = sql.c_str() + sql.size();
        while (next < end) {
            sqlite3_stmt* raw = nullptr;
            const char* tail = nullptr;
            int rc = sqlite3_prepare_v2(db_.get(), next, static_cast<int>(end - next), &raw, &tail);
            StmtHandle stmt(raw);
            if (rc != SQLITE_OK) fail(rc, kErrCommandText);
            if (tail <= next) break;  // nothing more the parser can take
            next = tail;
            if (!stmt) continue;  // blanks or comments only
            auto rows = run(stmt.get());
            if (!result && rows->fieldCount() > 0) result = std::move(rows);
        }
        if (!result) result = std::make_unique<TableRecordset>(std::vector<std::string>{});
        return result;
    }

    void executeEachRow(const std::string& commandText, int32_t timeoutSeconds,
                        const std::function<void(const Recordset&)>& row) override {
        {
            const std::string sql = begin(commandText, timeoutSeconds);
            const Unhook unhook{db_.get()};
            sqlite3_stmt* raw = nullptr;
            const char* tail = nullptr;
            const int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()),
                                              &raw, &tail);
            StmtHandle stmt(raw);
            if (rc != SQLITE_OK) fail(rc, kErrCommandText);
            if (stmt && onlyBlanks(tail, sql.c_str() + sql.size()))
                return stepEachRow(stmt.get(), row);
        }
        // A text of several statements runs as Execute runs it.
        DatabaseEngine::executeEachRow(commandText, timeoutSeconds, row);
    }

    int concurrentReads() const override {
        return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    }

    // The first part runs on this connection, each other on a thread and a
    // connection of its own to the same file, opened with the same options
    // (a history's recording is then the same too). Where one cannot be
    // opened or started, every part runs here.
    std::vector<std::unique_ptr<Recordset>> executeTogether(
        const std::vector<std::string>& commandTexts, int32_t timeoutSeconds) override {
        const size_t parts = commandTexts.size();
        // A file attached under another name filled this connection's own
        // tables, which another connection would have to fill again.
        if (parts < 2 || concurrentReads() < 2 || options_.schema != "sysdba")
            return DatabaseEngine::executeTogether(commandTexts, timeoutSeconds);
        // Every part reads the file as it stood when this connection began its
        // read: in the rollback journal's locking no writer commits while a
        // reader holds the file, and this connection holds it until each other
        // has begun its own read. A write-ahead log lets a writer commit
        // between two readers' starts, so there the parts are read here, in
        // this connection's one read. The file is attached afresh where it was
        // written before the read began (not within the read: it is held).
        sqlite3_busy_timeout(db_.get(), lockWaitMs(timeoutSeconds));
        followFile();
        std::optional<HeldRead> held(std::in_place, db_.get());
        // Written since it was attached, the same file reads as it is now
        // under the read; another file put in its place (or none) is left to
        // Execute, which attaches afresh outside a read.
        FileIdentity now;
        if (!held->holds() || identifyFile(path_, now) || !sameFile(now, seen_)) {
            held.reset();
            return DatabaseEngine::executeTogether(commandTexts, timeoutSeconds);
        }
        const KeepAttached keep{*this};
        if (writeAheadLogged())
            return DatabaseEngine::executeTogether(commandTexts, timeoutSeconds);
        std::vector<std::unique_ptr<SqliteEngine>> others;
        std::vector<std::unique_ptr<HeldRead>> othersHeld;
        try {
            for (size_t i = 1; i < parts; ++i) {
                others.push_back(
                    std::make_unique<SqliteEngine>(openEngineConnection(), path_, options_));
                // Not waited for: a writer waiting to commit keeps new readers
                // out until this connection's read ends.
                othersHeld.push_back(std::make_unique<HeldRead>(others.back()->db_.get()));
                if (!othersHeld.back()->holds() || !sameFile(others.back()->seen_, seen_))
                    return DatabaseEngine::executeTogether(commandTexts, timeoutSeconds);
            }
        } catch (const RaisedError&) {
            return DatabaseEngine::executeTogether(commandTexts, timeoutSeconds);
        }
        std::vector<std::unique_ptr<Recordset>> rows(parts);
        std::vector<std::exception_ptr> failures(parts);
        const auto runPart = [&](size_t i, DatabaseEngine& engine) {
            try {
                rows[i] = engine.execute(commandTexts[i], timeoutSeconds);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        };
        {
            std::vector<std::thread> threads;
            std::vector<size_t> here{0};
            for (size_t i = 1; i < parts; ++i) {
                try {
                    threads.emplace_back(runPart, i, std::ref(*others[i - 1]));
                } catch (const std::system_error&) {
                    here.push_back(i);  // no thread to be had: run it here
                }
            }
            for (const size_t i : here) runPart(i, i == 0 ? *this : *others[i - 1]);
            for (auto& thread : threads) thread.join();
        }
        for (const auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
        return rows;
    }

    SqlDialect dialect() const override { return SqlDialect::EmbeddedSqlite; }

  private:
    // A read transaction of the CRM file for as long as it lives, begun unless
    // the connection is in a transaction already (which then keeps its own).
    class HeldRead {
      public:
        explicit HeldRead(sqlite3* db) : db_(db), began_(sqlite3_get_autocommit(db) != 0) {
            if (!began_) return;
            if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
                began_ = false;
                return;
            }
            if (sqlite3_exec(db_, "SELECT count(*) FROM sysdba.sqlite_master", nullptr, nullptr,
                             nullptr) != SQLITE_OK) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                began_ = false;
            }
        }
        ~HeldRead() {
            if (began_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        }
        HeldRead(const HeldRead&) = delete;
        HeldRead& operator=(const HeldRead&) = delete;
        bool holds() const { return began_ || sqlite3_get_autocommit(db_) == 0; }

      private:
        sqlite3* db_;
        bool began_;
    };

    static bool sameFile(const FileIdentity& a, const FileIdentity& b) {
        return a.device == b.device && a.file == b.file;
    }

    // While a read is held the attached file stays as it is: its writes are
    // kept out by the read, and detaching within a read cannot be done.
    struct KeepAttached {
        explicit KeepAttached(SqliteEngine& engine) : engine(engine) {
            engine.keepAttached_ = true;
        }
        ~KeepAttached() { engine.keepAttached_ = false; }
        KeepAttached(const KeepAttached&) = delete;
        KeepAttached& operator=(const KeepAttached&) = delete;
        SqliteEngine& engine;
    };

    bool writeAheadLogged() const {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db_.get(), "PRAGMA sysdba.journal_mode", -1, &raw, nullptr);
        StmtHandle stmt(raw);
        if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return true;  // unknown: as a log
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        return mode == nullptr || sqlite3_stricmp(mode, "wal") == 0;
    }

    // A lock held by another process is waited for as long as the command may run.
    static int lockWaitMs(int32_t timeoutSeconds) {
        constexpr int64_t kLongestWaitMs = 1 << 30;
        return static_cast<int>(timeoutSeconds > 0
                                    ? std::min<int64_t>(timeoutSeconds * 1000LL, kLongestWaitMs)
                                    : kLongestWaitMs);
    }

    struct Unhook {
        sqlite3* db;
        ~Unhook() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    };

    static bool onlyBlanks(const char* from, const char* end) {
        for (; from < end; ++from)
            if (!std::isspace(static_cast<unsigned char>(*from))) return false;
        return true;
    }

    // The statement's text in the engine's terms, with the time limit and the
    // lock wait set for it; the caller unhooks the progress handler after.
    std::string begin(const std::string& commandText, int32_t timeoutSeconds) {
        refuseNul(commandText, "The command text");
        followFile();
        std::string sql = collateTextLiterals(wrapOuterAggregates(commandText));
        deadline_ = timeoutSeconds > 0
                        ? std::optional(Clock::now() + std::chrono::seconds(timeoutSeconds))
                        : std::nullopt;
        sqlite3_busy_timeout(db_.get(), lockWaitMs(timeoutSeconds));
        sqlite3_progress_handler(db_.get(), 1000, &SqliteEngine::onProgress, this);
        return sql;
    }

    // The names of the statement's columns, and which of them may hold dates.
    static std::vector<std::string> columnsOf(sqlite3_stmt* stmt, std::vector<bool>& dateColumn) {
        const int columns = sqlite3_column_count(stmt);
        std::vector<std::string> names;
        for (int c = 0; c < columns; ++c) {
            const char* name = sqlite3_column_name(stmt, c);
            names.emplace_back(name ? name : "");
            const char* declared = sqlite3_column_decltype(stmt, c);
            // Expression columns carry no declared type; their ISO text is a date.
            dateColumn.push_back(declared == nullptr || declaresDate(declared));
        }
        return names;
    }

    // Each row into the same values, a text into the text it replaces, so
    // that rows after the first take no memory.
    void stepEachRow(sqlite3_stmt* stmt, const std::function<void(const Recordset&)>& row) {
        std::vector<bool> dateColumn;
        CurrentRowRecordset current(columnsOf(stmt, dateColumn));
        std::vector<FieldValue>& values = current.values();
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (size_t c = 0; c < values.size(); ++c) {
                const int column = static_cast<int>(c);
                // The column's value read through one call: each column
                // call checks the statement and its connection again, and a
                // walk over every user's routes reads millions of fields.
                sqlite3_value* field = sqlite3_column_value(stmt, column);
                const int type = sqlite3_value_type(field);
                if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
                    values[c] = value(stmt, column, dateColumn[c]);
                    continue;
                }
                const auto* t = static_cast<const unsigned char*>(sqlite3_value_blob(field));
                const int n = t ? sqlite3_value_bytes(field) : 0;
                const std::string_view bytes(reinterpret_cast<const char*>(t),
                                             static_cast<size_t>(n));
                if (dateColumn[c] && looksLikeIsoDate(t, n)) {
                    if (auto d = parseIsoDateTime(bytes)) {
                        values[c] = *d;
                        continue;
                    }
                }
                if (auto* text = std::get_if<std::string>(&values[c]))
                    text->assign(bytes);
                else
                    values[c] = std::string(bytes);
            }
            current.rewind();
            row(current);
        }
        if (rc != SQLITE_DONE) fail(rc, kErrUnspecified);
    }

    [[noreturn]] void failOpen(const std::string& reason) const {
        raiseDatabaseError(kErrUnspecified,
                           (everAttached_ ? "The database file '" + path_ +
                                                "' changed while it was open and cannot be "
                                                "read now: "
                                          : "Cannot open the database file '" + path_ + "': ") +
                               reason);
    }

    // Attaches the file as schema sysdba (or the one the options name) once it is known to be a
    // whole database that compares text as the server does. The file is read through system calls,
    // never mapped into memory: a mapped file that another program shortens (a copy over it) kills
    // the process with a bus error at the next read, where a read call returns an error.
    void attach() {
        attached_ = false;
        FileIdentity seen;
        if (auto problem = sqliteFileProblem(path_, seen)) failOpen(*problem);
        const std::string& schema = options_.schema;
        sqlite3_exec(db_.get(), ("DETACH DATABASE " + schema).c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt* rawStmt = nullptr;
        sqlite3_prepare_v2(db_.get(), ("ATTACH DATABASE ?1 AS " + schema).c_str(), -1, &rawStmt,
                           nullptr);
        StmtHandle attach(rawStmt);
        if (!attach) failOpen(sqlite3_errmsg(db_.get()));
        std::string uri = fileUri(path_);
        sqlite3_bind_text(attach.get(), 1, uri.c_str(), static_cast<int>(uri.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(attach.get()) != SQLITE_DONE) failOpen(sqlite3_errmsg(db_.get()));
        attach.reset();
        // A cache keeps the file's pages read once (a new read transaction
        // keeps them while the file is unchanged), and the main cache also
        // sizes the sorter's runs, which then stay in memory. The sizes are
        // upper bounds: pages are taken as they are used. Past the bound, a
        // page read again comes from the system's cache at little cost, so
        // memory stops growing with the file. For a CRM file 8 MB: the user
        // list, a click, --all and the review at 20 000 users and --all and
        // the review at 200 000 took the same time as with 64 MB (and the
        // walk at 200 000 as with 256 MB), each of which they filled, the
        // review's reads of every group row and every user most. A file of
        // the program's own (a history, read through its views, whose rows
        // of one moment lie spread over the file) keeps 64 MB. Set before
        // the first read, so that the pages the checks below read stay.
        const std::string pages = options_.check ? "-65536" : "-8192";
        sqlite3_exec(db_.get(),
                     ("PRAGMA " + schema + ".mmap_size = 0; PRAGMA " + schema +
                      ".cache_size = " + pages + "; PRAGMA main.cache_size = " + pages)
                         .c_str(),
                     nullptr, nullptr, nullptr);
        // ATTACH reads lazily; reading the schema now tells a database from any other file.
        char* message = nullptr;
        int rc =
            sqlite3_exec(db_.get(), ("SELECT count(*) FROM " + schema + ".sqlite_schema").c_str(),
                         nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string reason = message ? message : sqlite3_errmsg(db_.get());
            sqlite3_free(message);
            failOpen(reason);
        }
        if (options_.check) {
            if (auto problem = options_.check(db_.get())) failOpen(*problem);
        } else if (auto column = columnWithoutServerRules(db_.get(), schema))
            failOpen("it was not made for Torvane. Its column " + *column +
                     " holds text that it compares letter by letter, where the server ignores "
                     "letter case and trailing blanks, so names would not match and counts and "
                     "order would be wrong. Convert it with: tsql2sqlite --from-sqlite '" +
                     path_ + "' NEW.sqlite");
        seen_ = seen;
        attached_ = everAttached_ = true;
    }

    // A file copied over the open one, or renamed in its place, is answered
    // afresh (or refused while it is not a whole database): SQLite notices a
    // change only through a counter that a copy need not change.
    void followFile() {
        if (keepAttached_) return;
        FileIdentity now;
        if (auto reason = identifyFile(path_, now)) {
            // Removed or moved away: the open file still answers, as it is.
            if (attached_) return;
            failOpen(*reason);
        }
        if (!attached_ || now != seen_) attach();
    }

    static int onProgress(void* self) {
        auto* engine = static_cast<SqliteEngine*>(self);
        return engine->deadline_ && Clock::now() >= *engine->deadline_ ? 1 : 0;
    }

    [[noreturn]] void fail(int rc, int32_t number) {
        if ((rc == SQLITE_INTERRUPT || (rc & 0xFF) == SQLITE_INTERRUPT) && deadline_ &&
            Clock::now() >= *deadline_)
            raiseDatabaseError(kErrQueryTimeout, kTimeoutDescription);
        if (rc == SQLITE_BUSY || (rc & 0xFF) == SQLITE_BUSY)
            raiseDatabaseError(kErrQueryTimeout, kTimeoutDescription);
        if (fileTrouble(rc)) {
            std::string text = sqlite3_errmsg(db_.get());
            FileIdentity now;
            auto problem = sqliteFileProblem(path_, now);
            attached_ = false;  // read the file afresh next time
            raiseDatabaseError(kErrUnspecified,
                               "The database file '" + path_ + "' changed while it was read" +
                                   (problem ? ": " + *problem : "") + " (" + text + ")");
        }
        raiseDatabaseError(number, sqlite3_errmsg(db_.get()));
    }

    std::unique_ptr<TableRecordset> run(sqlite3_stmt* stmt) {
        std::vector<bool> dateColumn;
        std::vector<std::string> names = columnsOf(stmt, dateColumn);
        const int columns = static_cast<int>(names.size());
        auto rows = std::make_unique<TableRecordset>(std::move(names));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) rows->append(value(stmt, c, dateColumn[c]));
        }
        if (rc != SQLITE_DONE) fail(rc, kErrUnspecified);
        return rows;
    }

    static FieldValue value(sqlite3_stmt* stmt, int c, bool dateColumn) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                return Null{};
            case SQLITE_INTEGER:
                return static_cast<int64_t>(sqlite3_column_int64(stmt, c));
            case SQLITE_FLOAT:
                return sqlite3_column_double(stmt, c);
            default: {
                // The bytes as the row holds them: every database attached
                // shares the main one's UTF-8, and taking them as a blob
                // spares the engine a copy of each text to end it with a NUL.
                const auto* t = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c));
                int n = sqlite3_column_bytes(stmt, c);
                if (!t) return std::string();
                std::string_view text(reinterpret_cast<const char*>(t), static_cast<size_t>(n));
                if (dateColumn && looksLikeIsoDate(t, n))
                    if (auto d = parseIsoDateTime(text)) return *d;
                return std::string(text);
            }
        }
    }

    DbHandle db_;
    std::string path_;
    SqliteEngineOptions options_;
    FileIdentity seen_;
    bool keepAttached_ = false;
    bool attached_ = false;
    bool everAttached_ = false;
    std::optional<Clock::time_point> deadline_;
};

// Every statement's rows are read into memory and freed when the caller has
// gone through them, and a long walk (every user's routes) runs thousands of
// statements of a few megabytes each. The C library's default hands such
// memory back to the system at each free and takes it again, page by page,
// at the next statement: a fifth of that walk's time went to the system.
// Blocks up to 32 MB come from the heap and up to 64 MB of free heap is kept;
// the peak stays what the largest statement needs.
void keepFreedMemoryForTheNextStatement() {
#ifdef __GLIBC__
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)once;
#endif
}

}  // namespace

void registerTsqlFunctions(sqlite3* db) {
    check(db, sqlite3_create_collation(db, kTsqlCollationName, SQLITE_UTF8, nullptr, &collate),
          "Cannot register the text collation");
    for (int args : {2, 3})
        check(db,
              sqlite3_create_function(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      &likeFunction, nullptr, nullptr),
              "Cannot register LIKE");
    check(db, registerKeyAggregates(db), "Cannot register key_list and key_count");
}

std::unique_ptr<DatabaseEngine> openSqliteEngine(const std::string& path) {
    return openSqliteEngine(path, SqliteEngineOptions{});
}

std::unique_ptr<DatabaseEngine> openSqliteEngine(const std::string& path,
                                                 const SqliteEngineOptions& options) {
    keepFreedMemoryForTheNextStatement();
    DbHandle db = openEngineConnection();
    if (path.empty())
        raiseDatabaseError(kErrUnspecified, "Cannot open the database file '': no file named");
    return std::make_unique<SqliteEngine>(std::move(db), path, options);
}

}  // namespace torvane

#include "history/history_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "database/file_system.h"
#include "database/sqlite_engine.h"
#include "database/sqlite_file_check.h"
#include "history/as_of_copy.h"
#include "history/history_errors.h"
#include "history/history_recorder.h"
#include "history/history_store.h"

namespace torvane::history {

namespace {

[[noreturn]] void refuse(const std::string& path, const HistoryProblem& problem) {
    throw problem.kind->error(quotedPath(path) + " is not a history Torvane can read: " +
                              problem.reason + ". The file was left as it was.");
}

// Opens `path` as SQLite with `flags`, checking that it is a history. A
// recording killed while it wrote leaves its journal beside the file; only a
// connection that may write can put the file back as it was, which is what
// the journal is for, so a reader finding one lets such a connection do it.
DbHandle openChecked(const std::string& path, int flags) {
    for (int attempt = 0;; ++attempt) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
        DbHandle db(raw);
        if (rc != SQLITE_OK)
            throw kNotAHistory.error("Cannot open the history " + quotedPath(path) + ": " +
                                     (db ? sqlite3_errmsg(db.get()) : "out of memory"));
        sqlite3_extended_result_codes(db.get(), 1);
        prepareHistoryConnection(db.get(), 0);
        sqlite3_busy_timeout(db.get(), 10000);
        auto problem = historyProblem(db.get(), "main");
        if (problem && attempt == 0 && (flags & SQLITE_OPEN_READONLY) &&
            sqlite3_extended_errcode(db.get()) == SQLITE_READONLY_ROLLBACK) {
            db.reset();
            sqlite3* writer = nullptr;
            if (sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
                execute(writer, "SELECT count(*) FROM sqlite_schema");
            sqlite3_close_v2(writer);
            continue;
        }
        if (problem) refuse(path, *problem);
        return db;
    }
}

// A recording killed while it wrote the file leaves it part new, part old,
// with the journal that puts it back beside it; the header, which names the
// file a history, is the same in both. Such a history is put back as it was
// before it is looked at; any other file is left to the test below.
void putBackAKilledRecording(const std::string& path) {
    FileIdentity seen, journal;
    char header[100];
    size_t got = 0;
    if (identifyFile(path + "-journal", journal) || journal.size == 0) return;
    if (readFileStart(path, seen, header, sizeof header, got) || got < 72) return;
    uint32_t application = 0;
    for (int i = 68; i < 72; ++i)
        application = (application << 8) | static_cast<unsigned char>(header[i]);
    if (application != static_cast<uint32_t>(kHistoryApplicationId)) return;
    sqlite3* writer = nullptr;
    if (sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // The journal may be that of a recording committing now, which holds
        // the file till it is whole: waited for, as a reader waits.
        sqlite3_busy_timeout(writer, 10000);
        execute(writer, "SELECT count(*) FROM sqlite_schema");
    }
    sqlite3_close_v2(writer);
}

// The file's first bytes must be those of a database before SQLite opens it:
// SQLite would take an empty file for an empty database, and make it one.
// A recording that another process is committing writes the header, which
// gives the file's new length, before the pages after it, and its journal
// lies beside the file until the commit has ended: a file found short while
// its journal is there is looked at again once the commit is over, a few
// milliseconds later (a killed recording's journal is put back meanwhile).
void refuseUnlessDatabaseFile(const std::string& path) {
    for (int attempt = 0;; ++attempt) {
        FileIdentity seen;
        if (auto reason = identifyFile(path, seen))
            throw kNotAHistory.error("Cannot read the history " + quotedPath(path) + ": " +
                                     *reason);
        putBackAKilledRecording(path);
        auto problem = sqliteFileProblem(path, seen);
        if (!problem) return;
        FileIdentity journal;
        if (attempt < 500 && !identifyFile(path + "-journal", journal) && journal.size > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        throw kNotAHistory.error(quotedPath(path) + " is not a history Torvane can read: " +
                                 *problem + ". The file was left as it was.");
    }
}

class SqliteHistoryFile : public HistoryFile {
  public:
    SqliteHistoryFile(std::string path, DbHandle db, bool writable)
        : path_(std::move(path)), db_(std::move(db)), writable_(writable) {}

    std::vector<RecordingInfo> recordings() override {
        std::vector<RecordingInfo> list;
        auto stmt =
            prepareStatement(db_.get(), "SELECT id, taken_at, changes FROM recording ORDER BY id");
        if (!stmt) failRead();
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            list.push_back({sqlite3_column_int64(stmt.get(), 0),
                            sqlite3_column_int64(stmt.get(), 1),
                            static_cast<long>(sqlite3_column_int64(stmt.get(), 2))});
        if (rc != SQLITE_DONE) failRead();
        return list;
    }

    std::unique_ptr<Connection> openAsOf(const RecordingInfo& recording) override {
        refuseUnknown(recording, recordings());
        return openMoving(std::make_shared<int64_t>(recording.id));
    }

    std::unique_ptr<AsOfCursor> openCursor() override;

    std::function<std::unique_ptr<Connection>()> copyMaker(const RecordingInfo& recording,
                                                           CopyFor use) override {
        refuseUnknown(recording, recordings());
        return [path = path_, id = recording.id, use] { return openCopy(path, id, use); };
    }

    // A connection as of the recording `asOf` names, moved by changing it.
    std::unique_ptr<Connection> openMoving(std::shared_ptr<int64_t> asOf) {
        SqliteEngineOptions options;
        options.prepare = [asOf](sqlite3* db) { prepareHistoryConnection(db, asOf); };
        options.check = [asOf](sqlite3* db) -> std::optional<std::string> {
            if (auto problem = historyProblem(db, "sysdba")) return problem->reason;
            const std::string id = std::to_string(*asOf);
            auto stmt = prepareStatement(db, "SELECT 1 FROM sysdba.recording WHERE id = " + id);
            if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW)
                return "it no longer holds recording " + id;
            return std::nullopt;
        };
        return connectionOver(openSqliteEngine(path_, options));
    }

    void refuseUnknown(const RecordingInfo& recording, const std::vector<RecordingInfo>& known) {
        for (const auto& r : known)
            if (r == recording) return;
        throw kNotRecorded.error("The history " + quotedPath(path_) + " holds no recording " +
                                 std::to_string(recording.id) + " taken " +
                                 utcText(recording.takenAt));
    }

    std::optional<HistoryOrigin> origin() override { return storedOrigin(db_.get(), path_); }

    RecordOutcome record(Connection& live, const HistoryOrigin& origin, int64_t takenAt) override {
        if (!writable_)
            throw kRecordingFailed.error("The history " + quotedPath(path_) +
                                         " was opened for questions only");
        // A history of an earlier program gets this one's indexes first.
        updateHistoryIndexes(db_.get());
        return recordInto(db_.get(), path_, live, origin, takenAt);
    }

  private:
    // Over the tables of recording `id` copied out of the file, which is
    // attached under a name of its own.
    static std::unique_ptr<Connection> openCopy(const std::string& path, int64_t id, CopyFor use) {
        SqliteEngineOptions options;
        const std::string schema = kCopiedHistorySchema;
        options.schema = schema;
        options.prepare = [id, path](sqlite3* db) {
            prepareHistoryConnection(db, id);
            attachCopy(db, path);
        };
        options.check = [id, schema](sqlite3* db) -> std::optional<std::string> {
            if (auto problem = historyProblem(db, schema)) return problem->reason;
            auto stmt = prepareStatement(
                db, "SELECT 1 FROM " + schema + ".recording WHERE id = " + std::to_string(id));
            if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW)
                return "it no longer holds recording " + std::to_string(id);
            return std::nullopt;
        };
        options.ready = [id, schema, use, path](sqlite3* db) {
            copyTablesAsOf(db, schema, id, use, path);
        };
        return connectionOver(openSqliteEngine(path, options));
    }

    [[noreturn]] void failRead() {
        throw kNotAHistory.error("Cannot read the history " + quotedPath(path_) + ": " +
                                 sqlite3_errmsg(db_.get()));
    }

    std::string path_;
    DbHandle db_;
    bool writable_;
};

// One connection over the file for every recording: its cache of the file's
// pages, and the schema it has read, serve them all.
class FileCursor : public AsOfCursor {
  public:
    explicit FileCursor(SqliteHistoryFile& file)
        : file_(file), asOf_(std::make_shared<int64_t>(0)), known_(file.recordings()) {}

    Connection& at(const RecordingInfo& recording) override {
        // A recording made since the cursor was opened is looked for afresh.
        if (std::find(known_.begin(), known_.end(), recording) == known_.end())
            known_ = file_.recordings();
        file_.refuseUnknown(recording, known_);
        *asOf_ = recording.id;
        if (!conn_) conn_ = file_.openMoving(asOf_);
        return *conn_;
    }
    bool readsVersions() const override { return true; }

  private:
    SqliteHistoryFile& file_;
    std::shared_ptr<int64_t> asOf_;
    std::vector<RecordingInfo> known_;
    std::unique_ptr<Connection> conn_;
};

std::unique_ptr<AsOfCursor> SqliteHistoryFile::openCursor() {
    return std::make_unique<FileCursor>(*this);
}

// A new, empty history at `path`, made beside it and put in place only when
// nothing is there yet: two first recordings at once make one file, and no
// reader ever sees it half made.
void createHistoryFile(const std::string& path) {
    const std::string fresh = path + ".new-" + std::to_string(currentProcessId());
    removeFile(fresh);
    if (auto reason = createOwnerOnlyFile(fresh))
        throw kRecordingFailed.error("Cannot make the history " + quotedPath(path) + ": " +
                                     *reason);
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(fresh.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        DbHandle db(raw);
        if (rc != SQLITE_OK) {
            const std::string reason = db ? sqlite3_errmsg(db.get()) : "out of memory";
            db.reset();
            removeFile(fresh);
            throw kRecordingFailed.error("Cannot make the history " + quotedPath(path) + ": " +
                                         reason);
        }
        prepareHistoryConnection(db.get(), 0);
        try {
            createHistorySchema(db.get(), path);
        } catch (...) {
            db.reset();
            removeFile(fresh);
            throw;
        }
    }
    bool existed = false;
    if (!moveFileIfAbsent(fresh, path, existed)) {
        removeFile(fresh);
        if (!existed)
            throw kRecordingFailed.error("Cannot make the history " + quotedPath(path) +
                                         ": the new file could not be put in its place");
    }
}

}  // namespace

std::unique_ptr<HistoryFile> HistoryFile::openForReading(const std::string& path) {
    refuseUnlessDatabaseFile(path);
    auto db = openChecked(path, SQLITE_OPEN_READONLY);
    return std::make_unique<SqliteHistoryFile>(path, std::move(db), false);
}

std::unique_ptr<HistoryFile> HistoryFile::openForRecording(const std::string& path) {
    FileIdentity seen;
    if (identifyFile(path, seen)) createHistoryFile(path);
    // Looked at read-only first: a file that is not a history is never
    // opened for writing, so nothing (not even a journal) touches it.
    refuseUnlessDatabaseFile(path);
    openChecked(path, SQLITE_OPEN_READONLY);
    auto db = openChecked(path, SQLITE_OPEN_READWRITE);
    return std::make_unique<SqliteHistoryFile>(path, std::move(db), true);
}

}  // namespace torvane::history

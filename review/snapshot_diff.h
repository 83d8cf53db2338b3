// What changed between two snapshots of everyone's access, in one pass over
// both: the records of each come in the `--all` order (see snapshot.h), so
// they are merged like two sorted lists and nothing but the two current
// records is held, whatever the size of the files.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/database.h"
#include "review/snapshot.h"

namespace torvane::review {

// The changes, as the merge finds them: the every-user groups first, then
// user by user in id order, a user's addition, removal or new type before
// that user's routes.
class DiffSink {
  public:
    virtual ~DiffSink() = default;
    virtual void everyUserGained(const GroupKey& group) = 0;
    virtual void everyUserLost(const GroupKey& group) = 0;
    virtual void userAdded(const RouteRow& user) = 0;
    virtual void userRemoved(const RouteRow& user) = 0;
    virtual void typeChanged(const RouteRow& user, const std::string& oldType) = 0;
    virtual void routeGained(const RouteRow& route) = 0;
    virtual void routeLost(const RouteRow& route) = 0;
};

// Where records come from, one at a time, in order; null at the end. A record
// stays valid until the next call.
using RowSource = std::function<const SnapshotRow*()>;

// How a snapshot says a group owned by SYST00000001: once for every user
// (written without --expand), on every user's rows (--expand), or not at all
// because there is none. A file whose header names the --expand form
// (kExpandedRouteColumn) is Expanded even without such groups; one of today's
// form without the mark and without such groups may be either.
enum class SnapshotForm { Compact, Expanded, NoEveryoneGroups };

// A snapshot file as a source, read once from its start to its end, so that
// a pipe, a FIFO or standard input serve as well as a file. An --expand
// file's every-user groups are the first user's everyone routes (every user
// has the same): that user's records are held until their end, so that the
// records come out as a file written without --expand starts, the every-user
// records first, then the users'.
class SnapshotFile {
  public:
    explicit SnapshotFile(const std::string& path);
    SnapshotForm form() const { return form_; }
    const std::string& name() const { return main_.name(); }
    const SnapshotRow* next();

  private:
    SnapshotReader main_;
    std::vector<SnapshotRow> held_;         // the first user's records, of --expand
    std::size_t everyAt_ = 0, heldAt_ = 0;  // the next of held_ to say as every user's, to hand out
    const SnapshotRow* pending_ = nullptr;  // a record of main_ read but not yet handed out
    SnapshotRow every_;
    SnapshotForm form_ = SnapshotForm::NoEveryoneGroups;
};

// The merge. `old` is pulled; the newer snapshot's records are handed to
// add() in order (a file read in a loop, or the database's rows as they
// come). With `expanded`, a user's everyone routes only tell that the user
// is there: their changes are the every-user records'.
class SnapshotDiff {
  public:
    SnapshotDiff(RowSource old, DiffSink& sink, bool expanded);
    void add(const SnapshotRow& row);
    void finish();

  private:
    void pull();
    void onlyOld(const SnapshotRow& row);
    void onlyNew(const SnapshotRow& row);

    RowSource old_;
    DiffSink& sink_;
    bool expanded_;
    const SnapshotRow* head_ = nullptr;
    bool pulled_ = false;
    std::optional<RouteRow> user_;  // the user whose rows are being merged
};

// The database's records, as a snapshot file of it in the form `expanded`
// says would hold them, handed to `record` one at a time in that order (each
// valid during the call). Throws SnapshotError when the database returns them
// out of that order; database failures raise as RaisedError.
void forEachDatabaseRecord(Connection& conn, bool expanded,
                           const std::function<void(const SnapshotRow&)>& record,
                           const std::function<void(long usersDone)>& progress = {});

// Compares two snapshot files. Throws SnapshotError (naming the file and
// line) when either is not a snapshot, is cut short or out of order, or when
// one is written with --expand and the other without.
void diffSnapshots(const std::string& oldPath, const std::string& newPath, DiffSink& sink);

// Compares a snapshot file with the database as it is now, read in the
// form of the file. Database failures raise as RaisedError.
void diffSnapshotWithDatabase(const std::string& oldPath, Connection& conn, DiffSink& sink,
                              const std::function<void(long usersDone)>& progress = {});
// The same with the older records from `old`, in the order a snapshot file
// holds them and in the form `form` (a file's read back, or an answer written
// elsewhere first).
void diffSnapshotWithDatabase(RowSource old, SnapshotForm form, Connection& conn, DiffSink& sink,
                              const std::function<void(long usersDone)>& progress = {});

}  // namespace torvane::review

/*
 * Compares two ordered streams of records and tells a DiffSink what was gained, lost or altered.
 * SnapshotFile brings a file into one shape, every-user records first, and forEachDatabaseRecord()
 * does the same for a database. SnapshotDiff merges the two: it pulls older records through a
 * RowSource while newer ones are pushed in with add(), and finish() must follow the last add() to
 * report what is left of the older side. The functions at the end wire these together and decide
 * whether everyone routes on users' records are passed over.
 */
#include "review/snapshot_diff.h"

#include "database/tsql_collation.h"
#include "visibility/user_list.h"

namespace torvane::review {

namespace {

bool isUserRow(const SnapshotRow* row) {
    return row && !row->everyUser;
}

GroupKey groupOf(const SnapshotRow& row) {
    return {row.route.family, row.route.name};
}

}  // namespace

// Reads just enough to settle the form: a single record if that is an every-user one, else the
// first user's records and the one after them. A file without the mark and without an everyone
// route on its first user stays NoEveryoneGroups.
SnapshotFile::SnapshotFile(const std::string& path) : main_(path) {
    const SnapshotRow* first = main_.next();
    if (main_.expanded()) form_ = SnapshotForm::Expanded;
    if (!first) return;
    if (first->everyUser) {
        // The reader refuses such a record in a file marked --expand.
        form_ = SnapshotForm::Compact;
        pending_ = first;
        return;
    }
    // The first user's records, looking for everyone routes; the record after
    // them stays in the reader until it is handed out.
    held_.push_back(*first);
    const SnapshotRow* row = main_.next();
    // (The reader's records last until its next call but one: compared with the copy.)
    for (; row && sameUser(row->route, held_.front().route); row = main_.next())
        held_.push_back(*row);
    // The reader is not called again until next() has handed this record out, so the pointer stays
    // good.
    pending_ = row;
    for (const SnapshotRow& r : held_)
        if (r.route.route == Route::Everyone) form_ = SnapshotForm::Expanded;
}

// Hands out records in up to four stages: every-user records made from the held everyone routes,
// then all the held records, the pending one, and the rest straight from the reader. The first
// user's everyone routes thus come out twice, the second time as that user's.
const SnapshotRow* SnapshotFile::next() {
    if (form_ == SnapshotForm::Expanded) {
        // The every-user records, in the order of the first user's routes.
        for (; everyAt_ < held_.size(); ++everyAt_) {
            const SnapshotRow& r = held_[everyAt_];
            if (r.route.route != Route::Everyone) continue;
            every_.everyUser = true;
            every_.route = RouteRow{};
            every_.route.family = r.route.family;
            every_.route.name = r.route.name;
            every_.route.route = Route::Everyone;
            every_.route.viaId = kEveryoneOwner;
            every_.line = r.line;
            // The return below skips the loop's own increment; without this the same group would
            // come out again.
            ++everyAt_;
            return &every_;
        }
    }
    if (heldAt_ < held_.size()) return &held_[heldAt_++];
    // Reached one call after the last held record was handed out, so freeing the copies breaks no
    // pointer that is still promised to be valid.
    if (!held_.empty()) {
        held_.clear();
        held_.shrink_to_fit();
        everyAt_ = heldAt_ = 0;
    }
    if (pending_) {
        const SnapshotRow* row = pending_;
        pending_ = nullptr;
        return row;
    }
    return main_.next();
}

SnapshotDiff::SnapshotDiff(RowSource old, DiffSink& sink, bool expanded)
    : old_(std::move(old)), sink_(sink), expanded_(expanded) {}

// pulled_ tells "nothing read yet" from "at the end", as head_ is null in both cases.
void SnapshotDiff::pull() {
    if (!pulled_) {
        head_ = old_();
        pulled_ = true;
    }
}

void SnapshotDiff::onlyOld(const SnapshotRow& row) {
    if (row.everyUser) {
        sink_.everyUserLost(groupOf(row));
        return;
    }
    // Without this test, a group of everyone that goes away from 1000 users would be reported once
    // by everyUserLost() and 1000 times more by routeLost().
    if (!(expanded_ && row.route.route == Route::Everyone)) sink_.routeLost(row.route);
}

void SnapshotDiff::onlyNew(const SnapshotRow& row) {
    if (row.everyUser) {
        sink_.everyUserGained(groupOf(row));
        return;
    }
    if (!(expanded_ && row.route.route == Route::Everyone)) sink_.routeGained(row.route);
}

// Reports the older records that come before row, then pairs or reports row itself. If a user had
// routes X and Y and now has Y and Z, adding Y reports X as lost and pairs Y with Y, and adding Z
// reports Z as gained.
void SnapshotDiff::add(const SnapshotRow& row) {
    pull();
    const auto userStarts = [&](const SnapshotRow& r, const SnapshotRow* oldRow,
                                const SnapshotRow* newRow) {
        // user_ makes this a report once per user. It is a copy, since the record it came from
        // does not outlive later pulls.
        if (r.everyUser || (user_ && sameUser(*user_, r.route))) return;
        user_ = r.route;
        if (oldRow && !newRow) {
            sink_.userRemoved(oldRow->route);
        } else if (newRow && !oldRow) {
            sink_.userAdded(newRow->route);
        } else if (oldRow && newRow && tsqlCompare(oldRow->route.type, newRow->route.type) != 0) {
            sink_.typeChanged(newRow->route, oldRow->route.type);
        }
    };
    // One comparison per record taken: the loop's last answers the test after it.
    int order = 1;
    while (head_ && (order = compareSnapshotRows(*head_, row)) < 0) {
        const SnapshotRow& o = *head_;
        // Had this older user any newer records before row, user_ would already name them; when
        // row is not theirs either, none can follow in this order, and null says that the user is
        // gone.
        userStarts(o, &o, isUserRow(&row) && sameUser(row.route, o.route) ? &row : nullptr);
        onlyOld(o);
        head_ = old_();
    }
    // The route is in both snapshots, so only the user's type can still be a change; other columns
    // outside the order's keys, such as viaName, are not compared.
    if (head_ && order == 0) {
        userStarts(row, head_, &row);
        head_ = old_();
        return;
    }
    // head_ now lies after row or is null. If it is the same user's, the user was there before and
    // only the route is new.
    const SnapshotRow* o = head_;
    userStarts(row, isUserRow(o) && sameUser(o->route, row.route) ? o : nullptr, &row);
    onlyNew(row);
}

void SnapshotDiff::finish() {
    pull();
    while (head_) {
        const SnapshotRow& o = *head_;
        // The newer side has ended, so a user not yet met there has been removed; for one already
        // reported only the remaining routes are lost.
        if (!o.everyUser && !(user_ && sameUser(*user_, o.route))) {
            user_ = o.route;
            sink_.userRemoved(o.route);
        }
        onlyOld(o);
        head_ = old_();
    }
}

namespace {

// Called when one file is Expanded and the other Compact, so the older file's form settles what is
// said of both.
[[noreturn]] void mixedForms(const std::string& oldName, const std::string& newName,
                             SnapshotForm oldForm) {
    const bool oldExpanded = oldForm == SnapshotForm::Expanded;
    throw SnapshotError(oldName + " is written " + (oldExpanded ? "with" : "without") +
                        " --expand and " + newName + " " + (oldExpanded ? "without" : "with") +
                        " it: compare two snapshots of one form");
}

}  // namespace

void diffSnapshots(const std::string& oldPath, const std::string& newPath, DiffSink& sink) {
    // Both constructors settle their file's form, so mixed forms are refused before the sink hears
    // of a change.
    SnapshotFile old(oldPath), now(newPath);
    const bool oneForm = old.form() == now.form() || old.form() == SnapshotForm::NoEveryoneGroups ||
                         now.form() == SnapshotForm::NoEveryoneGroups;
    if (!oneForm) mixedForms(old.name(), now.name(), old.form());
    // A file without groups of everyone takes the other's form. If the newer one is Expanded and
    // brings the first such group, it is reported once and not again for each user.
    const bool expanded =
        old.form() == SnapshotForm::Expanded || now.form() == SnapshotForm::Expanded;
    SnapshotDiff diff([&] { return old.next(); }, sink, expanded);
    while (const SnapshotRow* row = now.next()) diff.add(*row);
    diff.finish();
}

void diffSnapshotWithDatabase(const std::string& oldPath, Connection& conn, DiffSink& sink,
                              const std::function<void(long usersDone)>& progress) {
    SnapshotFile old(oldPath);
    diffSnapshotWithDatabase([&] { return old.next(); }, old.form(), conn, sink, progress);
}

void forEachDatabaseRecord(Connection& conn, bool expanded,
                           const std::function<void(const SnapshotRow&)>& record,
                           const std::function<void(long usersDone)>& progress) {
    // The database's rows are checked against the order as a file's are: a
    // server that sorted otherwise would make the merge report changes that
    // are none.
    std::optional<SnapshotRow> previous;
    const auto add = [&](SnapshotRow row) {
        if (previous && compareSnapshotRows(*previous, row) >= 0)
            throw SnapshotError(
                "the database returned the routes out of the order the comparison needs (user " +
                row.route.userid + ", " + row.route.family + "/" + row.route.name +
                "): its collation sorts text otherwise than letter case and trailing blanks "
                "ignored");
        // Handed on before the move, after which row's strings could no longer be relied on.
        record(row);
        previous = std::move(row);
    };
    // Done in both forms, since SnapshotFile makes every-user records out of an --expand file as
    // well.
    for (auto rs = conn.Execute(everyoneGroupsQuery()); !rs->atEOF(); rs->MoveNext()) {
        SnapshotRow row;
        row.everyUser = true;
        row.route.family = fieldText(rs->Fields("family"));
        row.route.name = fieldText(rs->Fields("name"));
        row.route.route = Route::Everyone;
        row.route.viaId = kEveryoneOwner;
        add(std::move(row));
    }
    forEachRouteOfAllUsers(
        conn, expanded,
        [&](const RouteRow& r) {
            SnapshotRow row;
            row.route = r;
            add(std::move(row));
        },
        progress);
}

void diffSnapshotWithDatabase(RowSource old, SnapshotForm form, Connection& conn, DiffSink& sink,
                              const std::function<void(long usersDone)>& progress) {
    // NoEveryoneGroups is treated like Compact, so a group of everyone that the database has by
    // now shows up as one every-user gain. The merge and the reading must get the same flag, or
    // everyone routes on users' rows would be counted as changes of their own.
    const bool expanded = form == SnapshotForm::Expanded;
    SnapshotDiff diff(std::move(old), sink, expanded);
    forEachDatabaseRecord(
        conn, expanded, [&](const SnapshotRow& row) { diff.add(row); }, progress);
    diff.finish();
}

}  // namespace torvane::review

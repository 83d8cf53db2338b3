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

SnapshotFile::SnapshotFile(const std::string& path) : main_(path) {
    pending_ = main_.next();
    if (!pending_) return;
    if (pending_->everyUser) {
        form_ = SnapshotForm::Compact;
        return;
    }
    // The first user's rows, looking for an everyone route.
    first_ = std::make_unique<SnapshotReader>(path);
    while (const SnapshotRow* row = first_->next()) {
        if (!sameUser(row->route, pending_->route)) break;
        if (row->route.route == Route::Everyone) {
            form_ = SnapshotForm::Expanded;
            firstPending_ = row;
            return;
        }
    }
    first_.reset();
}

const SnapshotRow* SnapshotFile::next() {
    if (firstPending_) {
        every_.everyUser = true;
        every_.route.family = firstPending_->route.family;
        every_.route.name = firstPending_->route.name;
        every_.route.route = Route::Everyone;
        every_.route.viaId = kEveryoneOwner;
        every_.line = firstPending_->line;
        // The next everyone route of the first user, if any.
        const std::string user = firstPending_->route.userid;
        firstPending_ = nullptr;
        while (const SnapshotRow* more = first_->next()) {
            if (tsqlCompare(more->route.userid, user) != 0) break;
            if (more->route.route == Route::Everyone) {
                firstPending_ = more;
                break;
            }
        }
        if (!firstPending_) first_.reset();
        return &every_;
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
    if (!(expanded_ && row.route.route == Route::Everyone)) sink_.routeLost(row.route);
}

void SnapshotDiff::onlyNew(const SnapshotRow& row) {
    if (row.everyUser) {
        sink_.everyUserGained(groupOf(row));
        return;
    }
    if (!(expanded_ && row.route.route == Route::Everyone)) sink_.routeGained(row.route);
}

void SnapshotDiff::add(const SnapshotRow& row) {
    pull();
    const auto userStarts = [&](const SnapshotRow& r, const SnapshotRow* oldRow,
                                const SnapshotRow* newRow) {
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
        userStarts(o, &o, isUserRow(&row) && sameUser(row.route, o.route) ? &row : nullptr);
        onlyOld(o);
        head_ = old_();
    }
    if (head_ && order == 0) {
        userStarts(row, head_, &row);
        head_ = old_();
        return;
    }
    const SnapshotRow* o = head_;
    userStarts(row, isUserRow(o) && sameUser(o->route, row.route) ? o : nullptr, &row);
    onlyNew(row);
}

void SnapshotDiff::finish() {
    pull();
    while (head_) {
        const SnapshotRow& o = *head_;
        if (!o.everyUser && !(user_ && sameUser(*user_, o.route))) {
            user_ = o.route;
            sink_.userRemoved(o.route);
        }
        onlyOld(o);
        head_ = old_();
    }
}

namespace {

[[noreturn]] void mixedForms(const std::string& oldName, const std::string& newName,
                             SnapshotForm oldForm) {
    const bool oldExpanded = oldForm == SnapshotForm::Expanded;
    throw SnapshotError(oldName + " is written " + (oldExpanded ? "with" : "without") +
                        " --expand and " + newName + " " + (oldExpanded ? "without" : "with") +
                        " it: compare two snapshots of one form");
}

}  // namespace

void diffSnapshots(const std::string& oldPath, const std::string& newPath, DiffSink& sink) {
    SnapshotFile old(oldPath), now(newPath);
    const bool oneForm = old.form() == now.form() || old.form() == SnapshotForm::NoEveryoneGroups ||
                         now.form() == SnapshotForm::NoEveryoneGroups;
    if (!oneForm) mixedForms(old.name(), now.name(), old.form());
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

void diffSnapshotWithDatabase(RowSource old, SnapshotForm form, Connection& conn, DiffSink& sink,
                              const std::function<void(long usersDone)>& progress) {
    const bool expanded = form == SnapshotForm::Expanded;
    SnapshotDiff diff(std::move(old), sink, expanded);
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
        diff.add(row);
        previous = std::move(row);
    };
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
    diff.finish();
}

}  // namespace torvane::review

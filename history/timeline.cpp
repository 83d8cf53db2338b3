#include "history/timeline.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "database/tsql_collation.h"
#include "history/moment.h"
#include "history/timeline_changes.h"
#include "visibility/user_list.h"

namespace torvane::history {

namespace {

// An access as the server tells one from another: ids, family and name
// compared under its rules.
struct AccessKey {
    bool everyUser = false;
    std::string userid, family, name;
    Route route = Route::Own;
    std::string viaId;
};

struct AccessLess {
    bool operator()(const AccessKey& a, const AccessKey& b) const {
        if (a.everyUser != b.everyUser) return a.everyUser;
        if (const int c = tsqlCompare(a.userid, b.userid)) return c < 0;
        if (const int c = tsqlCompare(a.family, b.family)) return c < 0;
        if (const int c = tsqlCompare(a.name, b.name)) return c < 0;
        if (a.route != b.route) return a.route < b.route;
        return tsqlCompare(a.viaId, b.viaId) < 0;
    }
};

struct TsqlTextLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return tsqlCompare(a, b) < 0;
    }
};

// What one recording says of a user.
struct UserState {
    bool present = false;      // a userinfo row
    bool securityRow = false;  // and its usersecurity row
    RouteRow columns;          // the user's columns
};

// What one recording says of a group.
struct GroupState {
    bool present = false;
    std::set<std::string> spellings;             // "Family/Name" exactly as written
    std::set<std::string, TsqlTextLess> owners;  // the rows' userid, as the server tells them
    std::string firstSpelling;
};

std::string joined(const auto& texts) {
    std::string all;
    for (const auto& t : texts) all += (all.empty() ? "" : ", ") + t;
    return all;
}

std::string idList(const std::set<std::string, TsqlTextLess>& ids) {
    std::string list;
    for (const auto& id : ids) list += (list.empty() ? "" : ", ") + tsqlLiteral(id);
    return list;
}

// The users that `users` (a condition on `ui`) picks.
std::map<std::string, UserState, TsqlTextLess> readUsers(Connection& conn,
                                                         const std::string& users) {
    std::map<std::string, UserState, TsqlTextLess> found;
    auto rs = conn.Execute(
        "select ui.userid, ui.lastname, ui.firstname, us.usercode, us.type, us.userid as secid "
        "from sysdba.userinfo ui left outer join sysdba.usersecurity us on (us.userid = "
        "ui.userid) where " +
        users);
    for (; !rs->atEOF(); rs->MoveNext()) {
        UserState u;
        u.present = true;
        u.securityRow = !std::holds_alternative<Null>(rs->Fields("secid"));
        u.columns.userid = fieldText(rs->Fields("userid"));
        u.columns.lastname = fieldText(rs->Fields("lastname"));
        u.columns.firstname = fieldText(rs->Fields("firstname"));
        u.columns.usercode = fieldText(rs->Fields("usercode"));
        u.columns.type = fieldText(rs->Fields("type"));
        found[u.columns.userid] = std::move(u);
    }
    return found;
}

GroupState readGroup(Connection& conn, const GroupKey& group) {
    GroupState g;
    auto rs =
        conn.Execute(std::string("select p.family, p.name, p.userid from sysdba.plugin p where ") +
                     kGroupRowsTest + groupTest(group) + "order by p.family, p.name");
    for (; !rs->atEOF(); rs->MoveNext()) {
        g.present = true;
        const std::string spelling =
            fieldText(rs->Fields("family")) + "/" + fieldText(rs->Fields("name"));
        if (g.firstSpelling.empty()) g.firstSpelling = spelling;
        g.spellings.insert(spelling);
        g.owners.insert(fieldText(rs->Fields("userid")));
    }
    return g;
}

// With the row versions at hand (`cursor` reads them): into `ids` every user
// the typed text picks at some recording, and the recordings at which the
// answer may change. The first recording is always asked.
std::set<int64_t> changesToAsk(AsOfCursor& cursor, const TimelineQuestion& question,
                               const std::vector<RecordingInfo>& recordings,
                               std::set<std::string, TsqlTextLess>& ids) {
    if (!question.user) return groupAccessChanges(cursor.at(recordings.front()), *question.group);
    // Every user whose rows the text matches at some time, each asked the
    // typed text itself at every recording where such a row changed.
    const auto candidates = typedUserCandidates(cursor.at(recordings.front()), *question.user);
    if (candidates.empty()) return {};
    const auto moved = userRowChanges(cursor.at(recordings.front()), candidates);
    std::set<std::string, TsqlTextLess> listed(candidates.begin(), candidates.end());
    const std::string picked =
        "ui.userid in (" + idList(listed) + ") and (" + typedUserCondition(*question.user) + ")";
    for (const auto& at : recordings)
        if (at == recordings.front() || moved.count(at.id))
            for (const auto& [id, state] : readUsers(cursor.at(at), picked)) ids.insert(id);
    if (ids.empty()) return {};
    return userAccessChanges(cursor.at(recordings.front()),
                             std::vector<std::string>(ids.begin(), ids.end()), question.group);
}

// Where the accesses of the user `id` begin in a map by AccessLess, and
// where they end.
AccessKey viewerStart(const std::string& id) {
    return AccessKey{false, id, "", "", Route::Own, ""};
}
template <class Map>
auto viewerEnd(Map& map, const std::string& id) {
    auto it = map.lower_bound(viewerStart(id));
    while (it != map.end() && tsqlCompare(it->first.userid, id) == 0) ++it;
    return it;
}

RouteRow groupSubject(const GroupState& g, const GroupKey& asked) {
    RouteRow r;
    const std::string& spelling = g.firstSpelling;
    const auto cut = spelling.find('/');
    if (g.present && cut != std::string::npos) {
        r.family = spelling.substr(0, cut);
        r.name = spelling.substr(cut + 1);
    } else {
        r.family = asked.family;
        r.name = asked.name;
    }
    return r;
}

}  // namespace

const char* changeName(TimelineChange::Kind kind) {
    switch (kind) {
        case TimelineChange::UserAdded:
            return "user added";
        case TimelineChange::UserRemoved:
            return "user removed";
        case TimelineChange::SecurityRowAdded:
            return "security row added";
        case TimelineChange::SecurityRowRemoved:
            return "security row removed";
        case TimelineChange::TypeChanged:
            return "type changed";
        case TimelineChange::GroupCreated:
            return "group created";
        case TimelineChange::GroupRenamed:
            return "group renamed";
        case TimelineChange::OwnerChanged:
            return "owner changed";
        case TimelineChange::GroupRemoved:
            return "group removed";
    }
    return "";
}

std::optional<TimelineNotFound> timeline(
    HistorySource& history, const TimelineQuestion& question, Timeline& out,
    const std::function<void(std::size_t done, std::size_t all)>& progress) {
    out = Timeline{};
    out.recordings = history.recordings();
    const auto& recordings = out.recordings;
    if (recordings.empty()) return TimelineNotFound{"The history holds no recording yet."};
    const std::string range = "the recordings from " + formatMoment(recordings.front().takenAt) +
                              " to " + formatMoment(recordings.back().takenAt);
    std::size_t done = 0, steps = recordings.size();
    const auto stepDone = [&] {
        if (progress) progress(++done, steps);
    };

    // The user is whoever the typed text names at any recording, followed by
    // the ids it matched, before and after a rename: each recording is asked
    // for the typed text and the ids found so far. An id first found after
    // the first recording sends the walk back to the start with it (at most
    // once per such id; never for a user who was there from the start).
    std::set<std::string, TsqlTextLess> ids;
    const std::string typed = question.user ? typedUserCondition(*question.user) : std::string();
    // With the row versions at hand, every id is known before the walk, and
    // only the recordings at which something the question reads changed are
    // asked; each of the others answers as the one before it.
    auto cursor = history.openCursor();
    const std::optional<std::set<int64_t>> asked =
        cursor->readsVersions() ? std::optional(changesToAsk(*cursor, question, recordings, ids))
                                : std::nullopt;
    const auto usersCondition = [&] {
        if (asked) return "ui.userid in (" + idList(ids) + ")";
        return ids.empty() ? "(" + typed + ")"
                           : "(" + typed + ") or ui.userid in (" + idList(ids) + ")";
    };

    // Who sees a group: with the versions, each recording after the first
    // asks again only for the users whose routes to it may have changed, the
    // others' kept from the recording before.
    // A user's: only the routes through the owners whose rows changed, or
    // every route when the user's own rows did.
    const bool byViewer = asked && !question.user;
    const bool byOwner = asked && question.user;
    const auto viewerChanges =
        byViewer ? groupViewerChanges(cursor->at(recordings.front()), *question.group)
                 : std::map<int64_t, std::vector<std::string>>{};
    const auto ownerChanges =
        byOwner ? userOwnerChanges(cursor->at(recordings.front()),
                                   std::vector<std::string>(ids.begin(), ids.end()), question.group)
                : std::map<int64_t, OwnerChanges>{};
    std::map<AccessKey, RouteRow, AccessLess> seen;     // at the recording asked
    std::map<AccessKey, std::size_t, AccessLess> open;  // to its index in out.periods
    std::map<std::string, UserState, TsqlTextLess> lastUsers;
    GroupState lastGroup;
    bool groupEverSeen = false;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const RecordingInfo& at = recordings[i];
        const std::optional<RecordingInfo> before =
            i ? std::optional<RecordingInfo>(recordings[i - 1]) : std::nullopt;
        if (asked && ((question.user && ids.empty()) || (i > 0 && !asked->count(at.id)))) {
            stepDone();
            continue;
        }
        Connection& conn = cursor->at(at);

        std::map<std::string, UserState, TsqlTextLess> users;
        if (question.user) {
            users = readUsers(conn, usersCondition());
            bool found = false;
            for (const auto& [id, state] : users) found = ids.insert(id).second || found;
            if (found && i > 0) {
                out.periods.clear();
                out.changes.clear();
                open.clear();
                lastUsers.clear();
                lastGroup = GroupState{};
                groupEverSeen = false;
                steps += i + 1;
                stepDone();
                i = static_cast<std::size_t>(-1);  // the loop's ++ starts it at 0 again
                continue;
            }
        }

        if (!asked) seen.clear();
        RouteSelection s;
        // Whether this recording's routes are asked, and of whom or through whom.
        bool askRoutes = true;
        if (question.user) {
            if (ids.empty()) {
                stepDone();
                continue;
            }
            s.users = "ui.userid in (" + idList(ids) + ")";
            if (byOwner && i > 0) {
                s.usersFirst = true;
                const auto changed = ownerChanges.find(at.id);
                if (changed == ownerChanges.end()) {
                    askRoutes = false;
                } else if (changed->second.everyRoute) {
                    seen.clear();
                } else {
                    const std::set<std::string, TsqlTextLess> via(changed->second.owners.begin(),
                                                                  changed->second.owners.end());
                    std::erase_if(
                        seen, [&](const auto& entry) { return via.count(entry.first.viaId) > 0; });
                    s.owners = "p.userid in (" + idList(via) + ")";
                }
            }
        } else {
            // Who sees the group: every user's route through everyone said once.
            s.everyone = false;
            seen.erase(seen.begin(), seen.lower_bound(AccessKey{}));
            for (auto rs = conn.Execute(everyoneGroupsQuery(question.group)); !rs->atEOF();
                 rs->MoveNext()) {
                RouteRow r;
                r.family = fieldText(rs->Fields("family"));
                r.name = fieldText(rs->Fields("name"));
                r.route = Route::Everyone;
                r.viaId = kEveryoneOwner;
                seen.emplace(AccessKey{true, "", r.family, r.name, Route::Everyone, r.viaId}, r);
            }
        }
        s.group = question.group;
        const auto see = [&](const RouteRow& r) {
            seen.emplace(AccessKey{false, r.userid, r.family, r.name, r.route, r.viaId}, r);
        };
        std::set<std::string, TsqlTextLess> askedAgain;
        if (byViewer && i > 0) {
            const auto changed = viewerChanges.find(at.id);
            if (changed != viewerChanges.end()) {
                askedAgain.insert(changed->second.begin(), changed->second.end());
                for (const auto& id : askedAgain)
                    seen.erase(seen.lower_bound(viewerStart(id)), viewerEnd(seen, id));
                s.users = "ui.userid in (" + idList(askedAgain) + ")";
                s.usersFirst = true;
                forEachRoute(conn, routesQuery(s), see);
            }
        } else if (askRoutes) {
            forEachRoute(conn, routesQuery(s), see);
        }

        // The periods of the accesses in the ranges given of both maps
        // (alike in their order) against what this recording says of them.
        const auto follow = [&](auto openFrom, auto openTo, auto seenFrom, auto seenTo) {
            for (auto it = openFrom; it != openTo;) {
                if (seen.count(it->first)) {
                    ++it;
                    continue;
                }
                out.periods[it->second].ended = Between{before, at};
                it = open.erase(it);
            }
            for (auto it = seenFrom; it != seenTo; ++it) {
                const auto& [key, row] = *it;
                const auto found = open.find(key);
                if (found != open.end()) {
                    out.periods[found->second].route = row;
                    continue;
                }
                AccessPeriod p;
                p.everyUser = key.everyUser;
                p.route = row;
                p.began = Between{before, at};
                open.emplace(key, out.periods.size());
                out.periods.push_back(std::move(p));
            }
        };
        if (byViewer && i > 0) {
            // Only everyone's route and the users asked again can differ.
            follow(open.begin(), open.lower_bound(AccessKey{}), seen.begin(),
                   seen.lower_bound(AccessKey{}));
            for (const auto& id : askedAgain)
                follow(open.lower_bound(viewerStart(id)), viewerEnd(open, id),
                       seen.lower_bound(viewerStart(id)), viewerEnd(seen, id));
        } else {
            follow(open.begin(), open.end(), seen.begin(), seen.end());
        }

        const auto change = [&](TimelineChange::Kind kind, RouteRow subject, std::string oldValue,
                                std::string newValue) {
            out.changes.push_back(TimelineChange{kind, std::move(subject), std::move(oldValue),
                                                 std::move(newValue), Between{before, at}});
        };
        if (question.user) {
            if (i > 0) {
                for (const auto& id : ids) {
                    const UserState& was = lastUsers[id];
                    const UserState& is = users[id];
                    if (!was.present && is.present) {
                        change(TimelineChange::UserAdded, is.columns, "", "");
                    } else if (was.present && !is.present) {
                        change(TimelineChange::UserRemoved, was.columns, "", "");
                    } else if (was.present) {
                        if (!was.securityRow && is.securityRow)
                            change(TimelineChange::SecurityRowAdded, is.columns, "",
                                   is.columns.type);
                        else if (was.securityRow && !is.securityRow)
                            change(TimelineChange::SecurityRowRemoved, was.columns,
                                   was.columns.type, "");
                        else if (was.securityRow && was.columns.type != is.columns.type)
                            change(TimelineChange::TypeChanged, is.columns, was.columns.type,
                                   is.columns.type);
                    }
                }
            }
            lastUsers = std::move(users);
        }
        if (question.group) {
            GroupState group = readGroup(conn, *question.group);
            groupEverSeen = groupEverSeen || group.present;
            if (i > 0) {
                if (!lastGroup.present && group.present) {
                    change(TimelineChange::GroupCreated, groupSubject(group, *question.group), "",
                           joined(group.owners));
                } else if (lastGroup.present && !group.present) {
                    change(TimelineChange::GroupRemoved, groupSubject(lastGroup, *question.group),
                           joined(lastGroup.owners), "");
                } else if (group.present) {
                    if (group.spellings != lastGroup.spellings)
                        change(TimelineChange::GroupRenamed, groupSubject(group, *question.group),
                               joined(lastGroup.spellings), joined(group.spellings));
                    const bool sameOwners =
                        lastGroup.owners.size() == group.owners.size() &&
                        std::equal(
                            lastGroup.owners.begin(), lastGroup.owners.end(), group.owners.begin(),
                            [](const auto& a, const auto& b) { return tsqlCompare(a, b) == 0; });
                    if (!sameOwners)
                        change(TimelineChange::OwnerChanged, groupSubject(group, *question.group),
                               joined(lastGroup.owners), joined(group.owners));
                }
            }
            lastGroup = std::move(group);
        }
        stepDone();
    }
    if (question.user && ids.empty())
        return TimelineNotFound{"No user \"" + *question.user + "\" in " + range + "."};
    if (question.group && !groupEverSeen)
        return TimelineNotFound{"No group \"" + question.group->family + "/" +
                                question.group->name +
                                "\" of type 8 in the families Account, Contact and Opportunity "
                                "in " +
                                range + "."};
    for (const auto& [key, index] : open)
        out.periods[index].ended = Between{recordings.back(), std::nullopt};

    // Each access's periods together, in the order of the answers.
    std::vector<std::pair<AccessKey, std::size_t>> order;
    for (std::size_t i = 0; i < out.periods.size(); ++i) {
        const auto& p = out.periods[i];
        order.emplace_back(AccessKey{p.everyUser, p.route.userid, p.route.family, p.route.name,
                                     p.route.route, p.route.viaId},
                           i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return AccessLess{}(a.first, b.first); });
    std::vector<AccessPeriod> sorted;
    sorted.reserve(order.size());
    for (const auto& [key, index] : order) sorted.push_back(std::move(out.periods[index]));
    out.periods = std::move(sorted);
    return std::nullopt;
}

}  // namespace torvane::history

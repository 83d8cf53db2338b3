/*
 * Finds, from the row versions alone, the recordings at which an answer of the timeline may differ
 * from the one before. Each question becomes one long "union all" statement over the _versions
 * tables, whose rows give the recordings where a version began or ended. Two functions return
 * plain sets, which decide the recordings that timeline asks at all; two return maps, which say
 * whose routes, or the routes through whom, to ask again there. The maps must therefore stay
 * within the sets. A recording or id too many costs only a query, while one left out leaves an old
 * answer standing.
 */
#include "history/timeline_changes.h"

#include "visibility/user_list.h"

namespace torvane::history {

namespace {

// An empty list would give "in ()" in the statements; the functions below that take ids return
// before they get here with none.
std::string idList(const std::vector<std::string>& ids) {
    std::string list;
    for (const auto& id : ids) list += (list.empty() ? "" : ", ") + tsqlLiteral(id);
    return list;
}

// "select valid_from, valid_until from sysdba.T_versions A where TEST".
std::string versionsOf(const char* table, const char* alias, const std::string& test) {
    // The trailing space lets the next "union all" follow directly. Both bounds are selected in
    // this order because boundsOf reads them by position.
    return std::string("select ") + alias + ".valid_from, " + alias + ".valid_until from sysdba." +
           table + "_versions " + alias + " where " + test + " ";
}

// The group rows as the routes statements pick them (kGroupRowsTest on `p`).
std::string groupRows(const std::optional<GroupKey>& group) {
    // Callers append "and " straight after this text, so it has to end in a space.
    return std::string(kGroupRowsTest) + groupTest(group);
}

// A recording's id as a statement gives it.
int64_t recordingOf(const FieldValue& v) {
    // A bound may arrive as an integer or as text. std::stoll throws on text that is no number, so
    // NULL bounds are kept out before this is called, by a check here or by "is not null" in the
    // statement.
    if (const auto* id = std::get_if<int64_t>(&v)) return *id;
    return std::stoll(fieldText(v));
}

// Every recording a version of `statement`'s rows began or ended at.
std::set<int64_t> boundsOf(Connection& versions, const std::string& statement) {
    // The set drops repeats: a row changed at recording 7, with versions 3 to 7 and 7 to NULL,
    // gives {3, 7}. The NULL of a current version adds nothing.
    std::set<int64_t> at;
    versions.ExecuteEachRow(statement, [&](const Recordset& rs) {
        for (int bound : {0, 1})
            if (!isNull(rs.Fields(bound))) at.insert(recordingOf(rs.Fields(bound)));
    });
    return at;
}

std::string userRows(const std::string& ids) {
    return versionsOf("userinfo", "ui", "ui.userid in (" + ids + ")") + "union all " +
           versionsOf("usersecurity", "us", "us.userid in (" + ids + ")");
}

}  // namespace

// Looks through all versions whatever their time, so a user who bore the name or usercode only for
// a while is found too. An id comes back once for each matching version and may repeat; timeline
// puts the ids in a set and then asks the typed text itself at the recordings that matter.
std::vector<std::string> typedUserCandidates(Connection& versions, std::string_view typed) {
    std::vector<std::string> ids;
    versions.ExecuteEachRow(
        "select ui.userid from sysdba.userinfo_versions ui where " +
            typedNameCondition(typed, "ui") +
            " union all select us.userid from sysdba.usersecurity_versions us where us.usercode "
            "= " +
            tsqlLiteral(typed),
        [&](const Recordset& rs) { ids.push_back(fieldText(rs.Fields(0))); });
    return ids;
}

// Covers the userinfo and usersecurity rows only, not grants or groups: it tells where the typed
// text may begin or cease to pick one of these users.
std::set<int64_t> userRowChanges(Connection& versions, const std::vector<std::string>& ids) {
    if (ids.empty()) return {};
    return boundsOf(versions, userRows(idList(ids)));
}

std::set<int64_t> userAccessChanges(Connection& versions, const std::vector<std::string>& ids,
                                    const std::optional<GroupKey>& group) {
    if (ids.empty()) return {};
    const std::string list = idList(ids);
    // Both comparisons include the bound itself, since valid_until names the recording that no
    // longer had the grant. A grant from 3 to 7 lets through the bounds 3 to 7 and drops 2 and 8.
    const auto grantedAt = [](const std::string& b) {
        return "sr.valid_from <= " + b + " and (sr.valid_until is null or sr.valid_until >= " + b +
               ")";
    };
    // The codes granted to these users at any time, with no test of when. That may add recordings
    // that change nothing, but misses none.
    const std::string granted =
        "(select sr2.seccodeid from sysdba.secrights_versions sr2 where sr2.accessid in (" + list +
        "))";
    // The rows of the everyone code are taken without a join to secrights, as it need not be among
    // the codes granted.
    const std::string everyone = tsqlLiteral(kEveryoneOwner);
    std::string q = userRows(list);
    q += "union all " + versionsOf("secrights", "sr", "sr.accessid in (" + list + ")");
    q += "union all " + versionsOf("seccodes", "sc", "sc.seccodeid in " + granted);
    q += "union all " + versionsOf("seccodes", "sc", "sc.seccodeid = " + everyone);
    // Each owner in a branch of its own, for the owner's index to find them.
    q += "union all " +
         versionsOf("plugin", "p", "p.userid in (" + list + ") and " + groupRows(group));
    // A code's group counts only while the code is granted to one of them:
    // a version begun or ended at a recording at which, or just before
    // which, the grant was valid.
    for (const char* bound : {"valid_from", "valid_until"}) {
        // Each bound is tested against the grant by itself. With a plugin row from 3 to 9 and a
        // grant from 5 to 6, neither 3 nor 9 passes; 5 and 6 come from the secrights branch above.
        // The NULL in second place keeps the two columns boundsOf reads.
        const std::string b = std::string("p.") + bound;
        q += "union all select " + b +
             ", null from sysdba.plugin_versions p inner join sysdba.secrights_versions sr on "
             "(sr.seccodeid = p.userid) where sr.accessid in (" +
             list + ") and " + b + " is not null and " + groupRows(group) + "and " + grantedAt(b) +
             " ";
    }
    q += "union all " +
         versionsOf("plugin", "p", "p.userid = " + everyone + " and " + groupRows(group));
    // With a group in the question, timeline also reports its creation, renaming, removal and
    // change of owner, whoever owns it. Without this branch, such a change through an owner
    // unrelated to the users would go unasked.
    if (group) q += "union all " + versionsOf("plugin", "p", groupRows(group));
    return boundsOf(versions, q);
}

namespace {

// Who a group's rows reach, over every version: the ids of their owners, the
// everyone code, and those granted an owner's code (the team route leaves
// everyone's code out). The test names its table `p`, which inside the
// subquery is the subquery's own.
struct GroupReach {
    // owners and viewers are subqueries in parentheses, to stand after "in"; everyone is a quoted
    // literal, to stand after "=".
    std::string owners, everyone, viewers;
};

GroupReach reachOf(const GroupKey& group) {
    GroupReach reach;
    reach.owners = "(select p.userid from sysdba.plugin_versions p where " + groupRows(group) + ")";
    reach.everyone = tsqlLiteral(kEveryoneOwner);
    reach.viewers =
        "(select sr2.accessid from sysdba.secrights_versions sr2 where sr2.seccodeid in " +
        reach.owners + " and not sr2.seccodeid = " + reach.everyone + ")";
    return reach;
}

}  // namespace

std::set<int64_t> groupAccessChanges(Connection& versions, const GroupKey& group) {
    const auto [owners, everyone, viewers] = reachOf(group);
    std::string q = versionsOf("plugin", "p", groupRows(group));
    q += "union all " +
         versionsOf("secrights", "sr",
                    "sr.seccodeid in " + owners + " and not sr.seccodeid = " + everyone);
    q += "union all " + versionsOf("seccodes", "sc", "sc.seccodeid in " + owners);
    // An owner may be a user or a code; the ids of codes simply match no user's row here.
    for (const std::string& users : {owners, viewers}) {
        q += "union all " + versionsOf("userinfo", "ui", "ui.userid in " + users);
        q += "union all " + versionsOf("usersecurity", "us", "us.userid in " + users);
    }
    return boundsOf(versions, q);
}

// Maps a recording to the owners through whom the users' routes may have changed. At a recording
// in the map, timeline drops the kept routes whose viaId is listed and asks for those owners
// again; at one not in it, all routes are kept. Owners may repeat.
std::map<int64_t, OwnerChanges> userOwnerChanges(Connection& versions,
                                                 const std::vector<std::string>& ids,
                                                 const std::optional<GroupKey>& group) {
    std::map<int64_t, OwnerChanges> changed;
    if (ids.empty()) return changed;
    const std::string list = idList(ids);
    const std::string everyone = tsqlLiteral(kEveryoneOwner);
    // Each branch: the recording (`b`) and the owner, NULL for every route.
    std::string q;
    const auto branch = [&](const std::string& select) {
        q += (q.empty() ? "" : "union all ") + select + " ";
    };
    for (const char* bound : {"valid_from", "valid_until"}) {
        const std::string b = std::string(".") + bound;
        for (const char* table : {"userinfo", "usersecurity"})
            branch("select v" + b + ", null from sysdba." + table + "_versions v where v" + b +
                   " is not null and v.userid in (" + list + ")");
        // The inner parentheses are needed: "and" binds tighter than "or", so without them the
        // rows of the listed users would escape the group test.
        branch("select p" + b + ", p.userid from sysdba.plugin_versions p where p" + b +
               " is not null and (p.userid in (" + list + ") or p.userid = " + everyone + ") and " +
               groupRows(group));
        branch("select p" + b +
               ", p.userid from sysdba.plugin_versions p inner join sysdba.secrights_versions sr "
               "on (sr.seccodeid = p.userid) where sr.accessid in (" +
               list + ") and p" + b + " is not null and " + groupRows(group) +
               "and sr.valid_from <= p" + b +
               " and (sr.valid_until is null or sr.valid_until >= p" + b + ")");
        // A grant that begins or ends names its code whether or not that code owns a group asked
        // about; asking for such a code again just finds nothing.
        branch("select sr" + b + ", sr.seccodeid from sysdba.secrights_versions sr where sr" + b +
               " is not null and sr.accessid in (" + list + ")");
        branch("select sc" + b + ", sc.seccodeid from sysdba.seccodes_versions sc where sc" + b +
               " is not null and (sc.seccodeid = " + everyone +
               " or sc.seccodeid in (select sr.seccodeid from sysdba.secrights_versions sr where "
               "sr.accessid in (" +
               list + ")))");
    }
    versions.ExecuteEachRow(q, [&](const Recordset& rs) {
        OwnerChanges& at = changed[recordingOf(rs.Fields(0))];
        // One recording can have both: if a usersecurity row ends at 7 and a group's row begins
        // there, everyRoute is set and the owner is listed too. timeline looks at everyRoute
        // first.
        if (isNull(rs.Fields(1)))
            at.everyRoute = true;
        else
            at.owners.push_back(fieldText(rs.Fields(1)));
    });
    return changed;
}

// Maps a recording to the users whose routes to the group may have changed. Routes through
// everyone are left out of account, as timeline reads them afresh at each recording it asks.
std::map<int64_t, std::vector<std::string>> groupViewerChanges(Connection& versions,
                                                               const GroupKey& group) {
    const auto [owners, everyone, viewers] = reachOf(group);
    // A row valid from `b` or up to it changes a grantee's routes when the
    // grant is valid at b or at the recording before it.
    const auto grantedAt = [](const std::string& b) {
        return "sr.valid_from <= " + b + " and (sr.valid_until is null or sr.valid_until >= " + b +
               ")";
    };
    // Each branch: the recording (`b`) and the user (`viewer`).
    std::string q;
    const auto branch = [&](const std::string& select) {
        q += (q.empty() ? "" : "union all ") + select + " ";
    };
    for (const char* bound : {"valid_from", "valid_until"}) {
        const std::string b = std::string("p.") + bound;
        // The owner counts as a viewer of their own group. Where the owner is a code, its id is
        // listed as well and picks no user.
        branch("select " + b + " as b, p.userid as viewer from sysdba.plugin_versions p where " +
               b + " is not null and " + groupRows(group));
        branch("select " + b +
               " as b, sr.accessid as viewer from sysdba.plugin_versions p inner join "
               "sysdba.secrights_versions sr on (sr.seccodeid = p.userid and not sr.seccodeid = " +
               everyone + ") where " + b + " is not null and " + groupRows(group) + "and " +
               grantedAt(b));
        const std::string c = std::string("sc.") + bound;
        branch("select " + c +
               " as b, sr.accessid as viewer from sysdba.seccodes_versions sc inner join "
               "sysdba.secrights_versions sr on (sr.seccodeid = sc.seccodeid and not "
               "sr.seccodeid = " +
               everyone + ") where " + c + " is not null and sc.seccodeid in " + owners + " and " +
               grantedAt(c));
        const std::string g = std::string("sr.") + bound;
        // No test of time is needed here, since the bound is the grant's own.
        branch("select " + g + " as b, sr.accessid as viewer from sysdba.secrights_versions sr " +
               "where " + g + " is not null and sr.seccodeid in " + owners +
               " and not sr.seccodeid = " + everyone);
        for (const std::string& users : {owners, viewers}) {
            branch(std::string("select ui.") + bound +
                   " as b, ui.userid as viewer from sysdba.userinfo_versions ui where ui." + bound +
                   " is not null and ui.userid in " + users);
            branch(std::string("select us.") + bound +
                   " as b, us.userid as viewer from sysdba.usersecurity_versions us where us." +
                   bound + " is not null and us.userid in " + users);
        }
    }
    std::map<int64_t, std::vector<std::string>> changed;
    versions.ExecuteEachRow(q, [&](const Recordset& rs) {
        // A user reached by several branches is listed several times at one recording; timeline
        // gathers them in a set before asking.
        changed[recordingOf(rs.Fields(0))].push_back(fieldText(rs.Fields(1)));
    });
    return changed;
}

}  // namespace torvane::history

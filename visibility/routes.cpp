#include "visibility/routes.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "database/tsql_collation.h"

#include "visibility/user_list.h"

namespace torvane {

std::string tsqlLiteral(std::string_view text) {
    // Appended rather than "'" + text: GCC 12 warns falsely about the latter.
    std::string q = "'";
    q += doubleApostrophes(text);
    q += '\'';
    return q;
}

std::string groupTest(const std::optional<GroupKey>& group) {
    if (!group) return {};
    std::string q = "and p.family = " + tsqlLiteral(group->family) + " ";
    if (group->name.empty()) {
        q += "and (p.name = '' or p.name is null) ";
    } else {
        q += "and p.name = " + tsqlLiteral(group->name) + " ";
    }
    return q;
}

namespace {

// A group's name as every answer keys it: a NULL name is the empty one. CSV
// writes both alike, so grouped apart they would make two groups that read
// back as one, out of their order.
constexpr const char* kGroupName = "coalesce(p.name, '')";

// A branch of the routes' union which gives no row: the embedded engine
// takes the declared column types of a union in a derived table from its
// last branch, and those of a union it hands on from its first, and reads the
// text of a column without one (the folded name) as a date where it looks
// like one; this branch names the columns themselves. The server ignores it.
constexpr const char* kColumnTypesBranch =
    "select ui.userid, p.family, p.name, 0, '', p.userid, null "
    "from sysdba.userinfo ui inner join sysdba.plugin p on (p.userid = ui.userid) where 1 = 0 ";

std::string usersTest(const std::string& users) {
    return users.empty() ? std::string() : "and (" + users + ") ";
}

// A code's description when it has one that is not blank, else the code.
std::string codeName(const char* descColumn, const char* idColumn) {
    return std::string("coalesce(case when ") + descColumn + " <> '' then " + descColumn +
           " end, " + idColumn + ")";
}

}  // namespace

const char* routeName(Route route) {
    switch (route) {
        case Route::Own:
            return "own";
        case Route::Team:
            return "team";
        case Route::Everyone:
            return "everyone";
    }
    return "";
}

std::optional<GroupKey> parseGroupKey(std::string_view text) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return GroupKey{std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
}

namespace {

// "select ... union all ...": the routes' rows, one per user, plugin row and
// owner (the user, a code granted or "SYST00000001"), not yet grouped:
// viewer, family, name, rank, route, via_id and via_name. Without `viaNames`
// every via_name is NULL and the codes' descriptions are not looked up; the
// rows are otherwise the same. The branch that names the columns' types comes
// last for a derived table, first (`handedOn`) for a union handed on as it is.
std::string routeBranches(const RouteSelection& s, bool ordered, bool viaNames,
                          bool handedOn = false) {
    // Each branch picks the same groups and users.
    std::string where = "where ";
    where += kGroupRowsTest;
    where += groupTest(s.group);
    where += usersTest(s.users);
    if (!s.owners.empty()) where += "and (" + s.owners + ") ";
    // SQLite keeps the tables of a cross join in the order written.
    const std::string join = s.usersFirst ? "cross join " : "inner join ";
    std::string q;
    if (handedOn) {
        q += kColumnTypesBranch;
        q += "union all ";
    }
    // The user's own id.
    q += "select ui.userid as viewer, p.family, " + std::string(kGroupName) +
         " as name, 1 as rank, 'own' as route, ";
    q += viaNames ? "ui.userid as via_id, coalesce(ui.username, ui.userid) as via_name "
                  : "ui.userid as via_id, null as via_name ";
    q += "from sysdba.userinfo ui ";
    q += join + "sysdba.plugin p on (p.userid = ui.userid) ";
    q += where;
    // The codes granted to the user, as the owner subquery takes them.
    q += "union all ";
    q += "select ui.userid, p.family, " + std::string(kGroupName) + ", 2, 'team', sr.seccodeid, ";
    q += viaNames ? codeName("sc.seccodedesc", "sr.seccodeid") + " " : std::string("null ");
    q += "from sysdba.userinfo ui ";
    q += join + "sysdba.secrights sr ";
    q += "on (sr.accessid = ui.userid and not sr.seccodeid = ui.userid and not sr.seccodeid = "
         "'SYST00000001') ";
    // The embedded engine keeps a left join's table after the tables written
    // before it: named before the groups, a code's description is looked up
    // once per grant rather than once per group the code owns.
    if (viaNames && ordered)
        q += "left outer join sysdba.seccodes sc on (sc.seccodeid = sr.seccodeid) ";
    q += join + "sysdba.plugin p on (p.userid = sr.seccodeid) ";
    if (viaNames && !ordered)
        q += "left outer join sysdba.seccodes sc on (sc.seccodeid = sr.seccodeid) ";
    q += where;
    if (s.everyone) {
        q += "union all ";
        q += "select ui.userid, p.family, " + std::string(kGroupName) +
             ", 3, 'everyone', p.userid, ";
        q += viaNames ? codeName("sc.seccodedesc", "p.userid") + " " : std::string("null ");
        q += "from sysdba.userinfo ui ";
        // As for the team route; every owner here equals SYST00000001, so its
        // description is that of SYST00000001 whichever spelling it has.
        if (viaNames && ordered)
            q += "left outer join sysdba.seccodes sc on (sc.seccodeid = 'SYST00000001') ";
        q += join + "sysdba.plugin p on (p.userid = 'SYST00000001') ";
        if (viaNames && !ordered)
            q += "left outer join sysdba.seccodes sc on (sc.seccodeid = p.userid) ";
        q += where;
    }
    if (!handedOn) {
        q += "union all ";
        q += kColumnTypesBranch;
    }
    return q;
}

// "(select rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id,
// via_name from (...) rr group by ...)": one row per user, group, route and
// owner, for the routes statement to join with the users' columns.
std::string routesOfViewers(const RouteSelection& s, bool ordered, bool viaNames = true) {
    std::string q;
    q += "(select rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id, ";
    q += "max(rr.via_name) as via_name from (";
    q += routeBranches(s, ordered, viaNames);
    q += ") rr group by rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id";
    // Ordered as grouped, the embedded engine hands the groups on in this
    // order instead of sorting them again.
    if (ordered) q += " order by rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id";
    q += ") r ";
    return q;
}

}  // namespace

std::string routesQuery(const RouteSelection& s) {
    std::string q;
    q += "select ui.lastname, ui.firstname, us.usercode, us.type, ui.userid, ";
    q += "r.family, r.name, r.route, r.via_id, r.via_name ";
    q += "from " + routesOfViewers(s, false);
    q += "inner join sysdba.userinfo ui on (ui.userid = r.viewer) ";
    q += "left outer join sysdba.usersecurity us on (us.userid = ui.userid) ";
    q += s.order == RouteSelection::Order::ByName
             ? "order by ui.lastname, ui.firstname, ui.userid, "
             : "order by ui.userid, ";
    q += "r.family, r.name, r.rank, r.via_id";
    return q;
}

std::string embeddedUserBatchQuery(std::string_view after, int count) {
    std::string q;
    q += "select ui.userid, ui.lastname, ui.firstname, us.usercode, us.type ";
    q += "from sysdba.userinfo ui ";
    q += "left outer join sysdba.usersecurity us on (us.userid = ui.userid) ";
    if (!after.empty()) q += "where ui.userid > " + tsqlLiteral(after) + " ";
    q += "order by ui.userid limit " + std::to_string(count);
    return q;
}

std::string embeddedRoutesByViewerQuery(const std::string& users, bool everyone, ViaNames names) {
    RouteSelection s;
    s.users = users;
    s.everyone = everyone;
    std::string q;
    q += "select r.viewer, r.family, r.name, r.route, r.via_id, r.via_name ";
    q += "from " + routesOfViewers(s, true, names == ViaNames::Wanted);
    q += "order by r.viewer, r.family, r.name, r.rank, r.route, r.via_id";
    return q;
}

std::string embeddedRouteRowsQuery(const std::string& users, ViaNames names) {
    RouteSelection s;
    s.users = users;
    s.everyone = false;
    // Not a derived table: the engine would copy every row it hands on.
    return routeBranches(s, true, names == ViaNames::Wanted, true);
}

std::string everyoneGroupsQuery(const std::optional<GroupKey>& group) {
    std::string q;
    // A NULL name only where no empty one stands for it: one row for both.
    q += "select p.family, p.name from sysdba.plugin p ";
    q += "where p.userid = 'SYST00000001' and " + std::string(kGroupRowsTest) + groupTest(group);
    q += "and (p.name is not null or not exists (select 1 from sysdba.plugin p2 where ";
    q += "p2.userid = 'SYST00000001' and p2.Type = 8 and p2.family = p.family and p2.name = '')) ";
    q += "group by p.family, p.name order by p.family, p.name";
    return q;
}

std::string groupRowsCountQuery(const GroupKey& group) {
    return "select count(*) from sysdba.plugin p where " + std::string(kGroupRowsTest) +
           groupTest(group);
}

std::string userBatchEndQuery(std::string_view after, int count) {
    std::string q;
    q += "select max(b.userid) as upTo, count(*) as users from (";
    q += "select userid, row_number() over (order by userid) as n from sysdba.userinfo ";
    if (!after.empty()) q += "where userid > " + tsqlLiteral(after) + " ";
    q += ") b where b.n <= " + std::to_string(count);
    return q;
}

std::string userIdRangeCondition(std::string_view after, std::string_view upTo) {
    std::string q;
    if (!after.empty()) q += "ui.userid > " + tsqlLiteral(after) + " and ";
    q += "ui.userid <= " + tsqlLiteral(upTo);
    return q;
}

namespace {

// The cuts of a typed name: every blank may end the last name; a text without
// one is a last name alone. Each cut as a test on the names of `table`.
std::string typedNameTests(std::string_view typed, const std::string& table) {
    // Appended piece by piece: GCC 12 warns falsely about "(" + text.
    std::string q;
    const auto nameIs = [&](const char* column, std::string_view part) {
        if (part.empty()) {
            q += '(';
            q += table;
            q += '.';
            q += column;
            q += " = '' or ";
            q += table;
            q += '.';
            q += column;
            q += " is null)";
            return;
        }
        q += table;
        q += '.';
        q += column;
        q += " = ";
        q += tsqlLiteral(part);
    };
    for (std::size_t at = 0;; ++at) {
        at = typed.find(' ', at);
        const std::string_view last = typed.substr(0, at);
        const std::string_view first =
            at == std::string_view::npos ? std::string_view() : typed.substr(at + 1);
        if (!q.empty()) q += " or ";
        q += '(';
        nameIs("lastname", last);
        q += " and ";
        nameIs("firstname", first);
        q += ')';
        if (at == std::string_view::npos) break;
    }
    return q;
}

}  // namespace

std::string typedNameCondition(std::string_view typed, const std::string& table) {
    return "(" + typedNameTests(typed, table) + ")";
}

std::string typedUserCondition(std::string_view typed, SqlDialect dialect) {
    if (dialect == SqlDialect::EmbeddedSqlite) {
        // The same users as a list of ids the engine fills through the
        // usercode's and the names' indexes, each cut one seek, and then
        // finds the users by their key: a test on every user's row, as the
        // server's form reads, costs the embedded engine a pass over all of
        // them for each of everyone's groups.
        return "ui.userid in (select us2.userid from sysdba.usersecurity us2 "
               "where us2.usercode = " +
               tsqlLiteral(typed) + " union all select ui2.userid from sysdba.userinfo ui2 where " +
               typedNameTests(typed, "ui2") + ")";
    }
    return "exists (select 1 from sysdba.usersecurity us2 where us2.userid = ui.userid "
           "and us2.usercode = " +
           tsqlLiteral(typed) + ") or " + typedNameTests(typed, "ui");
}

RouteRow routeRowOf(const Recordset& rs) {
    RouteRow row;
    row.lastname = fieldText(rs.Fields("lastname"));
    row.firstname = fieldText(rs.Fields("firstname"));
    row.usercode = fieldText(rs.Fields("usercode"));
    row.type = fieldText(rs.Fields("type"));
    row.userid = fieldText(rs.Fields("userid"));
    row.family = fieldText(rs.Fields("family"));
    row.name = fieldText(rs.Fields("name"));
    const std::string route = fieldText(rs.Fields("route"));
    row.route = route == "own" ? Route::Own : route == "team" ? Route::Team : Route::Everyone;
    row.viaId = fieldText(rs.Fields("via_id"));
    row.viaName = fieldText(rs.Fields("via_name"));
    return row;
}

void forEachRoute(Connection& conn, const std::string& query,
                  const std::function<void(const RouteRow&)>& sink) {
    for (auto rs = conn.Execute(query); !rs->atEOF(); rs->MoveNext()) sink(routeRowOf(*rs));
}

std::string routeText(const RouteRow& row) {
    switch (row.route) {
        case Route::Own:
            return "own";
        case Route::Team:
            if (row.viaName.empty() || row.viaName == row.viaId) return "team " + row.viaId;
            return "team " + row.viaName + " (" + row.viaId + ")";
        case Route::Everyone:
            return "everyone";
    }
    return {};
}

namespace {

// A field's text as fieldText gives it, without a copy when it is text.
std::string_view textOf(const FieldValue& value, std::string& spare) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    spare = fieldText(value);
    return spare;
}

// One route of a batch, its texts in the batch's arena as the statement
// spelled them, with the first bytes of the keys its family and name order
// by under the server's rules, which decide most comparisons alone.
struct Span {
    uint32_t at = 0, size = 0;
};
struct WalkRow {
    uint32_t user = 0;
    int rank = 0;
    uint64_t familyPrefix = 0, namePrefix = 0;
    Span family, name, viaId, viaName;
};

class RouteArena {
  public:
    size_t size() const { return bytes_.size(); }
    void truncate(size_t size) { bytes_.resize(size); }
    Span add(std::string_view text) {
        const Span s{static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(text.size())};
        bytes_ += text;
        return s;
    }
    std::string_view operator[](Span s) const { return {bytes_.data() + s.at, s.size}; }

  private:
    std::string bytes_;
};

// A route in the order of family, name, rank and owner, as the server compares them.
int compareRoutes(const RouteArena& arena, const WalkRow& a, const WalkRow& b) {
    if (a.familyPrefix != b.familyPrefix) return a.familyPrefix < b.familyPrefix ? -1 : 1;
    if (int c = tsqlCompare(arena[a.family], arena[b.family])) return c;
    if (a.namePrefix != b.namePrefix) return a.namePrefix < b.namePrefix ? -1 : 1;
    if (int c = tsqlCompare(arena[a.name], arena[b.name])) return c;
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    return tsqlCompare(arena[a.viaId], arena[b.viaId]);
}

void fillKeys(const RouteArena& arena, WalkRow& row) {
    row.familyPrefix = tsqlKeyPrefix(arena[row.family]);
    row.namePrefix = tsqlKeyPrefix(arena[row.name]);
}

// The embedded engine's walk. Each batch's users come with their columns
// from one statement, their own and team routes without them from another,
// unordered and ungrouped; the program orders and groups each user's, most
// comparisons decided by numbers made once per route, where the engine
// sorted every batch's routes and compared each text under the server's
// rules at every step. Everyone's routes, the same for every user, come
// grouped from the routes statement of the first user and are merged into
// each user's. Routes equal under the server's rules (a group its owner
// spells twice) are written once, as the statement gives the first of them,
// which is the one the grouping statement keeps: the engine's sort keeps
// rows of equal keys in the order it read them.
void forEachEmbeddedRoute(Connection& conn, bool everyone,
                          const std::function<void(const RouteRow&)>& sink,
                          const std::function<void(long usersDone)>& progress, int batchSize,
                          ViaNames names) {
    // Positions in the statements' select lists.
    enum { kUserId, kLastname, kFirstname, kUsercode, kType };
    enum { kViewer, kFamily, kName, kRank, kRoute, kViaId, kViaName };
    struct User {
        std::string lastname, firstname, usercode, type, userid;
    };
    std::vector<User> users;
    std::unordered_map<std::string_view, uint32_t> userOf;
    RouteArena arena;
    std::vector<WalkRow> rows;
    std::vector<uint32_t> order, firstOf;
    std::vector<WalkRow> everyoneRows;
    std::string after, spare;
    size_t kept = 0;
    long done = 0;
    RouteRow row;
    const auto textIn = [&](const FieldValue& value) { return arena.add(textOf(value, spare)); };
    for (bool first = true;; first = false) {
        users.clear();
        for (auto rs = conn.Execute(embeddedUserBatchQuery(after, batchSize)); !rs->atEOF();
             rs->MoveNext())
            users.push_back({fieldText(rs->Fields(kLastname)), fieldText(rs->Fields(kFirstname)),
                             fieldText(rs->Fields(kUsercode)), fieldText(rs->Fields(kType)),
                             fieldText(rs->Fields(kUserId))});
        if (users.empty()) break;
        const std::string& upTo = users.back().userid;
        arena.truncate(kept);
        rows.clear();
        if (first && everyone) {
            // Everyone's routes as the grouping statement gives them to one
            // user; kept in the arena's first bytes, which every batch keeps.
            conn.ExecuteEachRow(embeddedRoutesByViewerQuery(
                                    userIdRangeCondition("", users.front().userid), true, names),
                                [&](const Recordset& r) {
                                    if (fieldText(r.Fields(3)) != "everyone") return;
                                    WalkRow e;
                                    e.rank = 3;
                                    e.family = textIn(r.Fields(1));
                                    e.name = textIn(r.Fields(2));
                                    e.viaId = textIn(r.Fields(4));
                                    e.viaName = textIn(r.Fields(5));
                                    fillKeys(arena, e);
                                    everyoneRows.push_back(e);
                                });
            kept = arena.size();
        }
        userOf.clear();
        for (uint32_t u = 0; u < users.size(); ++u) userOf.emplace(users[u].userid, u);
        uint32_t lastUser = 0;
        conn.ExecuteEachRow(
            embeddedRouteRowsQuery(userIdRangeCondition(after, upTo), names),
            [&](const Recordset& routes) {
                const FieldValue& viewer = routes.Fields(kViewer);
                const std::string* viewerId = std::get_if<std::string>(&viewer);
                if (!viewerId) throw std::logic_error("A route without its user's id.");
                if (users[lastUser].userid != *viewerId) {
                    const auto found = userOf.find(*viewerId);
                    if (found == userOf.end())
                        throw std::logic_error("A route of user '" + *viewerId +
                                               "', who is not among the users asked for.");
                    lastUser = found->second;
                }
                WalkRow r;
                r.user = lastUser;
                const FieldValue& rank = routes.Fields(kRank);
                r.rank = std::holds_alternative<int64_t>(rank)
                             ? static_cast<int>(std::get<int64_t>(rank))
                             : std::stoi(fieldText(rank));
                r.family = textIn(routes.Fields(kFamily));
                r.name = textIn(routes.Fields(kName));
                r.viaId = textIn(routes.Fields(kViaId));
                r.viaName = textIn(routes.Fields(kViaName));
                fillKeys(arena, r);
                rows.push_back(r);
            });
        // Each user's routes together, in the order they came; then each
        // user's in the keys' order, equal keys in the order they came.
        firstOf.assign(users.size() + 1, 0);
        for (const WalkRow& r : rows) ++firstOf[r.user + 1];
        for (size_t u = 0; u < users.size(); ++u) firstOf[u + 1] += firstOf[u];
        order.resize(rows.size());
        {
            std::vector<uint32_t> next(firstOf.begin(), firstOf.end() - 1);
            for (uint32_t i = 0; i < rows.size(); ++i) order[next[rows[i].user]++] = i;
        }
        for (size_t u = 0; u < users.size(); ++u) {
            const auto from = order.begin() + firstOf[u], to = order.begin() + firstOf[u + 1];
            std::sort(from, to, [&](uint32_t a, uint32_t b) {
                const int c = compareRoutes(arena, rows[a], rows[b]);
                return c != 0 ? c < 0 : a < b;
            });
            if (from == to && everyoneRows.empty()) continue;
            const User& user = users[u];
            row.lastname = user.lastname;
            row.firstname = user.firstname;
            row.usercode = user.usercode;
            row.type = user.type;
            row.userid = user.userid;
            const WalkRow* last = nullptr;
            const auto write = [&](const WalkRow& r) {
                // Equal keys: one route, spelled as the first that came.
                if (last && compareRoutes(arena, *last, r) == 0) return;
                last = &r;
                row.family.assign(arena[r.family]);
                row.name.assign(arena[r.name]);
                row.route = r.rank == 1 ? Route::Own : r.rank == 2 ? Route::Team : Route::Everyone;
                row.viaId.assign(arena[r.viaId]);
                row.viaName.assign(arena[r.viaName]);
                sink(row);
            };
            auto own = from;
            auto all = everyoneRows.begin();
            while (own != to || all != everyoneRows.end()) {
                if (all == everyoneRows.end() ||
                    (own != to && compareRoutes(arena, rows[*own], *all) < 0))
                    write(rows[*own++]);
                else
                    write(*all++);
            }
        }
        const long count = static_cast<long>(users.size());
        after = upTo;
        done += count;
        if (progress) progress(done);
    }
}

}  // namespace

void forEachRouteOfAllUsers(Connection& conn, bool everyone,
                            const std::function<void(const RouteRow&)>& sink,
                            const std::function<void(long usersDone)>& progress, int batchSize,
                            ViaNames names) {
    if (conn.dialect() == SqlDialect::EmbeddedSqlite)
        return forEachEmbeddedRoute(conn, everyone, sink, progress, batchSize, names);
    std::string after;
    long done = 0;
    for (;;) {
        std::string upTo;
        long users = 0;
        {
            auto rs = conn.Execute(userBatchEndQuery(after, batchSize));
            if (rs->atEOF() || isNull(rs->Fields("upTo"))) break;
            upTo = fieldText(rs->Fields("upTo"));
            users = std::stol(fieldText(rs->Fields("users")));
        }
        RouteSelection selection;
        selection.users = userIdRangeCondition(after, upTo);
        selection.everyone = everyone;
        selection.order = RouteSelection::Order::ByUserId;
        forEachRoute(conn, routesQuery(selection), sink);
        done += users;
        if (progress) progress(done);
        after = upTo;
    }
}

}  // namespace torvane

// Why a user sees a group, read from the owners the group view's owner
// subquery collects for that user:
//   own       the group's owner is the user's id;
//   team      the owner is a security code granted to the user in secrights
//             (neither the user's own id nor "SYST00000001");
//   everyone  the owner is "SYST00000001".
// A group is a family and a name as the group view groups them (letter case
// and trailing blanks ignored), type 8, family Account, Contact or
// Opportunity. The statements are the server's T-SQL; the embedded engine
// runs them through its T-SQL layer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "database/database.h"
#include "visibility/queries.h"

namespace torvane {

inline constexpr const char* kEveryoneOwner = "SYST00000001";

// The plugin rows (as `p`) that make up the groups every routes statement
// picks: type 8, family Account, Contact or Opportunity. It ends in a blank,
// for the rest of a condition or of the statement to follow.
inline constexpr const char* kGroupRowsTest =
    "p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') ";

// `text` as a T-SQL string literal: quoted, each apostrophe doubled.
std::string tsqlLiteral(std::string_view text);

enum class Route { Own, Team, Everyone };

// "own", "team", "everyone": the words the reports use.
const char* routeName(Route route);

// One group of the grid or of a report. An empty name also stands for a NULL
// one: the grid shows both as an empty cell.
struct GroupKey {
    std::string family, name;
};

// "and p.family = 'F' and p.name = 'N' " for one group (an empty name also
// matches NULL), nothing for all.
std::string groupTest(const std::optional<GroupKey>& group);

// "FAMILY/NAME" cut at its first "/" (a family holds none, a name may);
// nothing when there is no "/".
std::optional<GroupKey> parseGroupKey(std::string_view text);

// What a routes statement asks for.
struct RouteSelection {
    // A condition on `ui` (sysdba.userinfo) that picks the users; empty for all.
    std::string users;
    // Only this group; every group when empty.
    std::optional<GroupKey> group;
    // A condition on `p.userid`, the owner of a group's rows: only the routes
    // through the owners it picks (via_id); empty for all.
    std::string owners;
    // The everyone route, once per user; without it a group owned by
    // "SYST00000001" shows only through the users' other routes.
    bool everyone = true;
    enum class Order { ByName, ByUserId } order = Order::ByName;
    // The embedded engine only: each user's grants and groups are found from
    // the user's row, in that order, whatever the engine would guess. For a
    // few users among many who see one group, which the engine would
    // otherwise read whole first. The rows are the same.
    bool usersFirst = false;
};

// One row per user, group, route and owner: lastname, firstname, usercode,
// type, userid, family, name (a NULL name is the empty one: one group, as
// CSV and the grid show both alike), route ("own", "team", "everyone"), via_id (the
// owner) and via_name (the owner's username for own, the code's seccodedesc
// else its id for team and everyone). Ordered by user (by last name, first
// name and id, or by id alone), then family, name, route as listed, owner.
std::string routesQuery(const RouteSelection& selection);

// The groups owned by "SYST00000001", every user's: family and name (NULL as
// empty), one row per group, ordered by family and name; only `group` when
// given.
std::string everyoneGroupsQuery(const std::optional<GroupKey>& group = std::nullopt);

// The number of plugin rows that make up `group` as the group view shows it.
std::string groupRowsCountQuery(const GroupKey& group);

// The highest userid among the first `count` users (by userid) above `after`
// (from the first user when `after` is empty); NULL when none is left. Pages
// through the users without holding them all.
std::string userBatchEndQuery(std::string_view after, int count);

// A condition on `ui` for a user named as typed on a command line: its
// usercode, or its last and first names joined by one blank ("Van Dyke Ann"
// tries every blank as the cut). A name left empty matches an empty or NULL one.
// The embedded engine gets a form of its own that picks the same users
// through its indexes, whatever the number of other users.
std::string typedUserCondition(std::string_view typed,
                               SqlDialect dialect = SqlDialect::TransactSql);

// The test of typedUserCondition on the last and first names alone, on the
// table or alias `table` (which need not be sysdba.userinfo, only have its
// name columns).
std::string typedNameCondition(std::string_view typed, const std::string& table);

// The users whose userid lies above `after` (any when empty) and up to `upTo`.
std::string userIdRangeCondition(std::string_view after, std::string_view upTo);

// Whether a walk's rows carry the owners' names (RouteRow::viaName). Without
// them the embedded engine looks no code's description up and viaName is
// empty; a family, name or owner's id that the rows spell in more than one
// way (letter case, trailing blanks) may then come spelled as another of them.
// A question that needs only the owners' ids and compares groups under the
// server's rules asks for none.
enum class ViaNames { Wanted, NotWanted };

// The embedded engine's statements for the walk over every user, in its own
// dialect. The users above `after` (all when empty), the first `count` by
// userid: userid, lastname, firstname, usercode and type, in that order.
std::string embeddedUserBatchQuery(std::string_view after, int count);

// The routes of the users that `users` picks (a condition on `ui`, as in
// RouteSelection) without the users' own columns: viewer (the userid), family,
// name, route, via_id and via_name, in that order and in the order of
// routesQuery by userid; via_name NULL when `names` is NotWanted.
std::string embeddedRoutesByViewerQuery(const std::string& users, bool everyone,
                                        ViaNames names = ViaNames::Wanted);

// The own and team routes of the users that `users` picks, neither grouped
// nor ordered: one row per user, plugin row and owner, as the branches of
// embeddedRoutesByViewerQuery give them before its grouping: viewer, family,
// name, rank (1 own, 2 team), route, via_id and via_name, in that order.
std::string embeddedRouteRowsQuery(const std::string& users, ViaNames names = ViaNames::Wanted);

// A row of a routes statement; NULL fields as empty text.
struct RouteRow {
    std::string lastname, firstname, usercode, type, userid, family, name;
    Route route = Route::Own;
    std::string viaId, viaName;
};

RouteRow routeRowOf(const Recordset& rs);

// Runs `query` (a routes statement) and hands each row to `sink`.
void forEachRoute(Connection& conn, const std::string& query,
                  const std::function<void(const RouteRow&)>& sink);

// How a route reads for people: "own", "team Sales East (F6UJ9A000003)",
// "team F6UJ9A000003" when the code has no description, "everyone".
std::string routeText(const RouteRow& row);

// Every user's routes to every group, users taken `batchSize` at a time by
// userid so that memory does not grow with the number of users: the rows and
// the order of routesQuery for all users by userid. The embedded engine gets
// its own statements for it. `progress`, when set, hears the number of users
// done after each batch. With `names` NotWanted, viaName may be left empty
// (the embedded engine leaves it so; SQL Server's rows keep it). On the
// embedded engine a batch's routes are held (a few megabytes for 100 users)
// and handed on once its statements are read. `sink` must not use the
// connection.
inline constexpr int kRouteBatchSize = 100;
void forEachRouteOfAllUsers(Connection& conn, bool everyone,
                            const std::function<void(const RouteRow&)>& sink,
                            const std::function<void(long usersDone)>& progress = {},
                            int batchSize = kRouteBatchSize, ViaNames names = ViaNames::Wanted);

}  // namespace torvane

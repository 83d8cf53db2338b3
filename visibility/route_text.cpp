/*
 * Builds a group's tooltip by running the routes statement and folding its rows into one list per
 * user, and tests typed name filters in memory.
 */
#include "visibility/route_text.h"

#include "database/tsql_like.h"

namespace torvane {

std::string routesTooltipText(const std::vector<RouteRow>& rows) {
    if (rows.empty()) return {};
    // The rows come user by user; a user's routes make one list.
    std::vector<std::pair<std::string, std::string>> users;  // label, routes
    std::string lastUser;
    for (const auto& r : rows) {
        // The empty check also guards back() below: a first row with an empty userid would equal
        // the initial lastUser.
        if (users.empty() || r.userid != lastUser) {
            const std::string& code = r.usercode.empty() ? r.userid : r.usercode;
            users.push_back({r.lastname + " " + r.firstname + " (" + code + ")", {}});
            lastUser = r.userid;
        } else {
            users.back().second += "; ";
        }
        users.back().second += routeText(r);
    }
    if (users.size() == 1) return "Visible through: " + users.front().second;
    std::string text = "Visible through:";
    for (const auto& [label, routes] : users) text += "\n" + label + ": " + routes;
    return text;
}

std::string routesTooltip(Connection& conn, const NameParts& chosen, const GroupKey& group) {
    if (chosen.last.empty() && chosen.first.empty()) {
        auto rs = conn.Execute(everyoneGroupsQuery(group));
        if (!rs->atEOF()) return "Visible to every user";
    }
    // The default ByName order ends in userid, so namesakes' rows stay apart and each user's stay
    // adjacent, as routesTooltipText needs.
    RouteSelection s;
    s.users = namedUsersCondition(chosen);
    s.group = group;
    std::vector<RouteRow> rows;
    forEachRoute(conn, routesQuery(s), [&](const RouteRow& r) { rows.push_back(r); });
    return routesTooltipText(rows);
}

bool nameFilterMatches(std::string_view filter, std::string_view last, std::string_view first) {
    // Each word may match either name: "An Dy" passes for Dyke, Ann, since "An%" fits the first
    // name and "Dy%" the last. No words means a match.
    for (const auto word : filterWords(filter)) {
        const std::string pattern = std::string(word) + "%";
        if (!tsqlLike(last, pattern) && !tsqlLike(first, pattern)) return false;
    }
    return true;
}

}  // namespace torvane

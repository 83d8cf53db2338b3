// What the routes say in words, for any front end: the tooltip text of a
// group for a chosen user-list entry, and the user list's name filter applied
// to names already read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "visibility/queries.h"
#include "visibility/routes.h"

namespace torvane {

// The tooltip of the grid row `group` while the entry of `chosen` is chosen:
// "Visible through: team Sales East (F6UJ9A000003); everyone" for one user;
// for an entry that stands for several users, a line per user who reaches
// the group, named by name and usercode. For "Everybody" (both parts empty) a
// group owned by "SYST00000001" reads "Visible to every user"; any other
// group of that grid is there through users without names, named as above.
// Empty when nothing reaches the group (the grid changed meanwhile).
std::string routesTooltip(Connection& conn, const NameParts& chosen, const GroupKey& group);

// The rows of the tooltip's statement, as text: for tests and figures.
std::string routesTooltipText(const std::vector<RouteRow>& rows);

// True when every word of `filter` begins `last` or `first` under LIKE.
bool nameFilterMatches(std::string_view filter, std::string_view last, std::string_view first);

}  // namespace torvane

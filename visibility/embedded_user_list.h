// The user list as a statement for the embedded engine. The server's text joins
// every grant of a user with every group of the user's own and of
// "SYST00000001", then groups millions of rows on four text columns, and tests
// the name words only after all that; the embedded engine runs it as written,
// so a large database costs seconds per reload. This statement gives the same
// rows: it collects each name's owners once, numbers the groups by family and
// name once, lists each owner's numbers once, counts a name's distinct numbers
// from its owners' lists, and narrows the users by name first. It needs the
// engine's aggregates key_list and key_count (database/sqlite_engine.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"

namespace torvane {

// `typeList` is the text inside the parentheses of the type test ("'Garbage',
// 'N'"); `words` are the words of the name filter as typed (not empty).
std::string embeddedUserListQuery(std::string_view typeList,
                                  const std::vector<std::string_view>& words);

// The same list in parts that can be read at the same time
// (Connection::ExecuteTogether), one per family: each part gives every name
// the list may show, zero counts included, as n, lastname, firstname and the
// count of that family's groups, ordered by n, the name's place in the list.
std::vector<std::string> embeddedUserListParts(std::string_view typeList,
                                               const std::vector<std::string_view>& words);

// The parts' rows as the one statement gives them: each name as the first
// part spells it, with the sum of its counts, names of no group left out.
// Raises when the parts do not name the same users.
std::unique_ptr<Recordset> mergeUserListParts(std::vector<std::unique_ptr<Recordset>> parts);

}  // namespace torvane

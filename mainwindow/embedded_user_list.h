// The user list as a statement for the embedded engine. The server's text joins
// every grant of a user with every group of the user's own and of
// "SYST00000001", then groups millions of rows on four text columns, and tests
// the name words only after all that; the embedded engine runs it as written,
// so a large database costs seconds per reload. This statement gives the same
// rows: it collects each name's owners once, numbers the groups by family and
// name once, counts distinct numbers, and narrows the users by name first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// `typeList` is the text inside the parentheses of the type test ("'Garbage',
// 'N'"); `words` are the words of the name filter as typed (not empty).
std::string embeddedUserListQuery(std::string_view typeList,
                                  const std::vector<std::string_view>& words);

// A LIKE pattern, no stricter than `word` followed by "%", that gives one answer
// for all names the server's comparison takes as equal. Letter case never
// matters to LIKE, but trailing blanks can: "_" and a bracket may match a
// blank, so "Smith_" tells "Smith " from "Smith". Every "_" becomes "%" and the
// pattern ends before the first "[", so only "%" can match a blank.
std::string looseNamePattern(std::string_view word);

}  // namespace torvane

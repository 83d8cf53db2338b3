// The texts of the queries behind the user list and the group view. They are
// built from fixed pieces; every name or word that comes from outside goes
// into a string literal with its apostrophes doubled.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "database/database.h"

namespace torvane {

// The seven user type boxes; a ticked box adds its type code to the user-list query.
struct UserTypeBoxes {
    bool network = true, remote = true, concurrent = true, templ = true, webViewer = true,
         webOnly = true, retired = true;
};

// One row per distinct last and first name: `lastname`, `firstname` and `groupCount`,
// the number of groups (type 8 or null, families Account, Contact and Opportunity)
// those users can see, ordered by last name, then first name. `usernameFilter` is
// split into words at U+0020; each word must begin the last or the first name.
// For the embedded engine the same list comes from a statement in its own
// dialect; every other engine gets the server's text.
std::string userListQuery(const UserTypeBoxes& boxes, std::string_view usernameFilter,
                          SqlDialect dialect = SqlDialect::TransactSql);

// The rows of userListQuery's statement, read through `db`: on the embedded
// engine in parts at the same time where the connection reads several
// statements at once (Connection::ExecuteTogether), else as one statement.
std::unique_ptr<Recordset> readUserList(Connection& db, const UserTypeBoxes& boxes,
                                        std::string_view usernameFilter);

// The three family boxes of the group view.
struct FamilyBoxes {
    bool account = true, contact = true, opportunity = true;
};

// The chosen user's names as the group view queries them: each part carries
// its trailing blank (the database ignores trailing blanks in "="), and
// apostrophes are left as they are. Both parts empty, with no row, stands for
// "Everybody".
struct NameParts {
    // Which of the names a list entry's row held as NULL. The list groups a
    // NULL name apart from an empty one, so a chosen entry asks for its own:
    // a NULL name with "is null", a text with "=" alone.
    struct Row {
        bool lastIsNull = false, firstIsNull = false;
    };
    NameParts() = default;
    NameParts(std::string lastPart, std::string firstPart, std::optional<Row> rowNulls = {})
        : last(std::move(lastPart)), first(std::move(firstPart)), row(rowNulls) {}

    std::string last, first;
    // Empty for names cut from a name text (typed, "Everybody"): there an
    // empty part matches an empty or a NULL name.
    std::optional<Row> row;
};

// A name text cut at its first blank. The blank stays with the last-name part,
// trailing blanks stay too. Only for a name text without the names it came
// from: a last name that holds a blank is cut in the wrong place.
NameParts splitNameText(std::string_view nameText);

// The groups the users named by `name` can see: FAMILY, NAME, createUser and
// createDate, one row per family and name, ordered by family, then name.
std::string groupsQuery(const NameParts& name, const FamilyBoxes& families);

// The number of distinct group names per family for `name`; ignores the boxes.
std::string countsQuery(const NameParts& name);

// The same counts, for a connection as of a history's recording (always the
// embedded engine). Over the history's views the grouping by family would have
// the planner read every version of the three families in the order of the
// index by family and name, the rows of every recording among them; grouped
// by the family as an expression, it starts from the few owners the named
// users see, as it does on the CRM database.
std::string recordedCountsQuery(const NameParts& name);

// The usercode of the users named by `name`. The caller does not run it for
// "Everybody".
std::string userCodeQuery(const NameParts& name);

// The users the group view asks for when `name` is chosen, as a condition on
// `ui` (sysdba.userinfo): the owner subquery's test, shared with every query
// that must pick the same users.
std::string namedUsersCondition(const NameParts& name);

// The words of a name filter: the pieces between blanks (U+0020), empty pieces
// dropped.
std::vector<std::string_view> filterWords(std::string_view text);

// Each "'" becomes "''", so the text can stand inside a string literal.
std::string doubleApostrophes(std::string_view text);

}  // namespace torvane

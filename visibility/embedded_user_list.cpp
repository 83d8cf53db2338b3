#include "visibility/embedded_user_list.h"

#include "database/database_errors.h"
#include "database/table_recordset.h"
#include "visibility/queries.h"

namespace torvane {

namespace {

// "and (L LIKE 'w%' or F LIKE 'w%') " for each word.
std::string nameTerms(const std::vector<std::string_view>& words, std::string_view last,
                      std::string_view first) {
    std::string terms;
    for (const auto word : words) {
        const auto p = doubleApostrophes(word) + '%';
        terms += "and (";
        terms += last;
        terms += " LIKE '" + p + "' or ";
        terms += first;
        terms += " LIKE '" + p + "') ";
    }
    return terms;
}

// The statement up to its last select, over the groups of `families` (the
// text inside the parentheses of the family test): ends with the table
// counted(n, lastname, firstname, groupCount), one row per name, zero counts
// included.
std::string countedNames(std::string_view typeList, const std::vector<std::string_view>& words,
                         std::string_view families) {
    std::string q;
    // The users of the ticked types whose names pass the filter, each with
    // the number of its name: names equal under the collation share a number.
    q += "with users(userid, lastname, firstname, n) as materialized (";
    q += "select ui.userid, ui.lastname, ui.firstname, ";
    q += "dense_rank() over (order by ui.lastname, ui.firstname) ";
    q += "from sysdba.userinfo ui ";
    q += "where exists (select 1 from sysdba.usersecurity us ";
    q += "where us.userid = ui.userid and us.type in (";
    q += typeList;
    q += ")) ";
    // The words are tested on each user's own spelling. The server tests them
    // on the spelling that each of its grouped rows carries, which is that of
    // one of the row's viewers; so of twins such as "Brown" and "Brown ",
    // where "Brown_" takes only the second, the list counts the groups the
    // second one sees, as the server does where the choice is its own.
    q += nameTerms(words, "ui.lastname", "ui.firstname");
    q += "), ";
    // Each name's owners: granted codes, the users' own ids, SYST00000001
    // once. An owner twice over (a code granted to two users of one name)
    // counts its groups once all the same, and costs less than the sort that
    // would find the repeats.
    q += "owners(n, owner) as materialized (";
    q += "select u.n, sr.seccodeid from users u cross join sysdba.secrights sr ";
    q += "where sr.accessid = u.userid and sr.seccodeid <> u.userid ";
    q += "and sr.seccodeid <> 'SYST00000001' ";
    q += "union all select n, userid from users ";
    q += "union all select distinct n, 'SYST00000001' from users), ";
    // The groups numbered by family and name, one number per group as the
    // list counts them; then each owner's numbers as one list (the engine's
    // key_list), made once for all the names that owner's groups count for.
    // Unfiltered, nearly every group counts: all are numbered in the order
    // of the index on family and name, which sorts nothing. A filter leaves
    // few owners, whose groups alone are numbered.
    q += "visible(userid, k) as materialized (";
    q += "select p.userid, dense_rank() over (order by p.family, p.name) ";
    q += words.empty() ? "from sysdba.plugin p "
                       : "from (select distinct owner from owners) d cross join sysdba.plugin p ";
    q += words.empty() ? "where " : "where p.userid = d.owner and ";
    q += "(p.Type = 8 or p.Type is null) ";
    q += "and p.FAMILY in (";
    q += families;
    q += ")), ";
    // Grouped by the owner's bytes, which sort without the collation: owners
    // equal under it but spelled apart get a list each, and the lookup below
    // finds them all.
    q += "ownerKeys(userid, keys) as materialized (";
    q += "select userid, key_list(k) from visible group by cast(userid as blob)), ";
    q += "names(n, lastname, firstname) as (";
    q += "select n, lastname, firstname from users group by n), ";
    // A name's count merges its owners' lists (the engine's key_count).
    q += "counted(n, lastname, firstname, groupCount) as materialized (";
    q += "select n, lastname, firstname, ";
    q += "(select key_count(ok.keys) from owners o cross join ownerKeys ok ";
    q += "where o.n = names.n and ok.userid = o.owner) ";
    q += "from names) ";
    return q;
}

// The families as the list counts them; a group of one family is never one of another.
constexpr std::string_view kFamilies[] = {"'Contact'", "'Account'", "'Opportunity'"};

[[noreturn]] void partsDisagree() {
    raiseDatabaseError(kErrUnspecified,
                       "The parts of the user list name different users: the database changed "
                       "while they were read. Load the list again.");
}

int64_t wholeNumber(const FieldValue& value) {
    if (const auto* n = std::get_if<int64_t>(&value)) return *n;
    partsDisagree();
}

}  // namespace

std::string embeddedUserListQuery(std::string_view typeList,
                                  const std::vector<std::string_view>& words) {
    std::string families;
    for (const auto family : kFamilies) {
        if (!families.empty()) families += ", ";
        families += family;
    }
    return countedNames(typeList, words, families) +
           "select lastname, firstname, groupCount from counted "
           "where groupCount > 0 "
           "order by lastname, firstname";
}

std::vector<std::string> embeddedUserListParts(std::string_view typeList,
                                               const std::vector<std::string_view>& words) {
    std::vector<std::string> parts;
    for (const auto family : kFamilies)
        parts.push_back(countedNames(typeList, words, family) +
                        "select n, lastname, firstname, groupCount from counted order by n");
    return parts;
}

std::unique_ptr<Recordset> mergeUserListParts(std::vector<std::unique_ptr<Recordset>> parts) {
    auto list = std::make_unique<TableRecordset>(
        std::vector<std::string>{"lastname", "firstname", "groupCount"});
    if (parts.empty()) return list;
    Recordset& first = *parts.front();
    for (; !first.atEOF(); first.MoveNext()) {
        const int64_t n = wholeNumber(first.Fields(0));
        int64_t count = wholeNumber(first.Fields(3));
        for (size_t i = 1; i < parts.size(); ++i) {
            Recordset& part = *parts[i];
            if (part.atEOF() || wholeNumber(part.Fields(0)) != n) partsDisagree();
            count += wholeNumber(part.Fields(3));
            part.MoveNext();
        }
        if (count <= 0) continue;
        list->append(first.Fields(1));
        list->append(first.Fields(2));
        list->append(count);
    }
    for (const auto& part : parts)
        if (!part->atEOF()) partsDisagree();
    return list;
}

}  // namespace torvane

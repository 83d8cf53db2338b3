#include "visibility/queries.h"

#include <utility>
#include <vector>

#include "visibility/embedded_user_list.h"

namespace torvane {

namespace {

std::string typeList(const UserTypeBoxes& boxes) {
    // "Garbage" keeps the list from ever being empty; no user has that type.
    std::string list = "'Garbage'";
    const std::pair<bool, const char*> codes[] = {
        {boxes.network, "N"},   {boxes.remote, "M"},  {boxes.concurrent, "C"}, {boxes.templ, "P"},
        {boxes.webViewer, "V"}, {boxes.webOnly, "T"}, {boxes.retired, "R"},
    };
    for (const auto& [ticked, code] : codes) {
        if (ticked) {
            list += ", '";
            list += code;
            list += "'";
        }
    }
    return list;
}

// `column` equals the name part, or is NULL while the part is blank: the
// server ignores trailing blanks, so a NULL name belongs only to the empty
// name and not, as a bare "is null" would make it, to every name. A name
// from a list entry's row is either NULL or the text, never both.
std::string nameMatch(const char* column, const char* equals, const std::string& part,
                      std::optional<bool> rowNameIsNull) {
    std::string q = "(";
    q += column;
    if (rowNameIsNull) {
        if (*rowNameIsNull) {
            q += " is null)";
        } else {
            q += equals;
            q += part;
            q += "')";
        }
        return q;
    }
    q += equals;
    q += part;
    q += "' or (";
    q += column;
    q += " is null and '";
    q += part;
    q += "' = ''))";
    return q;
}

std::optional<bool> lastIsNull(const NameParts& name) {
    if (!name.row) return std::nullopt;
    return name.row->lastIsNull;
}

std::optional<bool> firstIsNull(const NameParts& name) {
    if (!name.row) return std::nullopt;
    return name.row->firstIsNull;
}

// Both name tests, "where (last) and (first) ", or with `equals` "= '" as the
// usercode query writes them.
std::string nameTests(const NameParts& name, const char* equals, const char* between) {
    return nameMatch("ui.lastname", equals, doubleApostrophes(name.last), lastIsNull(name)) +
           between +
           nameMatch("ui.firstname", equals, doubleApostrophes(name.first), firstIsNull(name));
}

// The owners whose groups the named users see: the security codes granted to
// them, their own ids and "SYST00000001". Shared by the groups and counts queries.
std::string ownerSubquery(const NameParts& name) {
    const std::string named = "where " + namedUsersCondition(name) + " ";
    std::string q;
    q += "(select seccodeid as userid from secrights sr ";
    q += "inner join userinfo ui ";
    q += "on (sr.accessid = ui.userid and not sr.seccodeid = ui.userid and not sr.seccodeid = "
         "'SYST00000001') ";
    q += named;
    q += "Union ";
    q += "select userid as userid from userinfo ui ";
    q += named;
    q += "Union ";
    q += "select 'SYST00000001') subQuery ";
    q += "on (p.userid = subQuery.userid) ";
    return q;
}

}  // namespace

std::vector<std::string_view> filterWords(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const auto blank = text.find(' ');
        const auto word = text.substr(0, blank);
        if (!word.empty()) words.push_back(word);
        if (blank == std::string_view::npos) break;
        text.remove_prefix(blank + 1);
    }
    return words;
}

std::string namedUsersCondition(const NameParts& name) {
    return nameTests(name, " = '", " and ");
}

std::string doubleApostrophes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

NameParts splitNameText(std::string_view nameText) {
    const auto blank = nameText.find(' ');
    if (blank == std::string_view::npos) return {std::string(), std::string(nameText)};
    return {std::string(nameText.substr(0, blank + 1)), std::string(nameText.substr(blank + 1))};
}

std::string userListQuery(const UserTypeBoxes& boxes, std::string_view usernameFilter,
                          SqlDialect dialect) {
    if (dialect == SqlDialect::EmbeddedSqlite)
        return embeddedUserListQuery(typeList(boxes), filterWords(usernameFilter));
    std::string q;
    q += "select lastname, firstname, count(*) as groupCount from (";
    q += "select ui.lastname as lastname, ui.firstname as firstname, p.family, p.name ";
    q += "from sysdba.userinfo ui ";
    q += "left outer join sysdba.secrights sr ";
    q += "on (sr.accessid = ui.userid and sr.seccodeid <> ui.userid and sr.seccodeid <> "
         "'SYST00000001') ";
    q += "left outer join sysdba.plugin p ";
    q += "on (p.userid = sr.seccodeid or p.userid = ui.userid or p.userid = 'SYST00000001') ";
    q += "inner join sysdba.usersecurity us ";
    q += "on (us.userid = ui.userid) ";
    q += "where (p.Type = 8 or p.Type is null) ";
    q += "and p.FAMILY in ('Contact', 'Account', 'Opportunity') ";
    q += "and us.type in (" + typeList(boxes) + ") ";
    q += "group by ui.lastname, ui.firstname, p.family, p.name";
    q += ") subquery ";
    const auto words = filterWords(usernameFilter);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto word = doubleApostrophes(words[i]);
        q += i == 0 ? "where " : "and ";
        q += "(lastname LIKE '" + word + "%' or firstname LIKE '" + word + "%') ";
    }
    q += "group by lastname, firstname ";
    q += "order by lastname, firstname";
    return q;
}

std::unique_ptr<Recordset> readUserList(Connection& db, const UserTypeBoxes& boxes,
                                        std::string_view usernameFilter) {
    const SqlDialect dialect = db.dialect();
    if (dialect != SqlDialect::EmbeddedSqlite || db.concurrentReads() < 2)
        return db.Execute(userListQuery(boxes, usernameFilter, dialect));
    return mergeUserListParts(
        db.ExecuteTogether(embeddedUserListParts(typeList(boxes), filterWords(usernameFilter))));
}

std::string groupsQuery(const NameParts& name, const FamilyBoxes& families) {
    std::string q;
    q += "select p.family, p.name, ";
    q += "case ";
    q += "when max(p.basedon) is null then ";
    q += "(select ui2.username ";
    q += "from sysdba.plugin p2 ";
    q += "inner join sysdba.userinfo ui2 ";
    q += "on (p2.userid = ui2.userid) ";
    q += "where p2.pluginid = min(p.pluginid)) ";
    q += "Else ";
    q += "(select ui2.username ";
    q += "from sysdba.plugin p2 ";
    q += "inner join sysdba.userinfo ui2 ";
    q += "on (p2.userid = ui2.userid) ";
    q += "where p2.pluginid = max(p.basedon)) ";
    q += "end as createUser, ";
    q += "case ";
    q += "when max(p.basedon) is null then ";
    q += "(select p2.createdate ";
    q += "from sysdba.plugin p2 ";
    q += "where p2.pluginid = min(p.pluginid)) ";
    q += "Else ";
    q += "(select p2.createdate ";
    q += "from sysdba.plugin p2 ";
    q += "where p2.pluginid = max(p.basedon)) ";
    q += "end As createDate ";
    q += "from sysdba.plugin p ";
    q += "inner join ";
    q += ownerSubquery(name);
    q += "Where p.Type = 8 ";
    // 'Garbage' keeps the list from ever being empty; the last ", " always goes.
    q += "and p.family in ('Garbage', ";
    if (families.account) q += "'Account', ";
    if (families.contact) q += "'Contact', ";
    if (families.opportunity) q += "'Opportunity', ";
    q.resize(q.size() - 2);
    q += ") group by p.family, p.name ";
    q += "order by p.family, p.name";
    return q;
}

namespace {

std::string countsGroupedBy(const NameParts& name, const char* family) {
    std::string q;
    q += "select family, count(distinct name) ";
    q += "from sysdba.plugin p ";
    q += "Inner Join ";
    q += ownerSubquery(name);
    q += "Where p.Type = 8 ";
    q += "and p.FAMILY in ('Contact', 'Account', 'Opportunity') ";
    q += "group by ";
    q += family;
    return q;
}

}  // namespace

std::string countsQuery(const NameParts& name) {
    return countsGroupedBy(name, "p.family");
}

std::string recordedCountsQuery(const NameParts& name) {
    // SQLite groups by a column behind a unary plus with the column's
    // collation, but no longer takes an index's order by family for the
    // grouping.
    return countsGroupedBy(name, "+p.family");
}

std::string userCodeQuery(const NameParts& name) {
    std::string q;
    // No blank after the closing parentheses: the server reads ")where" and ")and" fine.
    q += "select us.usercode from usersecurity us inner join userinfo ui on (us.userid = "
         "ui.userid)";
    q += "where " + nameTests(name, "= '", "and ");
    return q;
}

}  // namespace torvane

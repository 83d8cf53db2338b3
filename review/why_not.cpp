/*
 * Finds out which routes lead each matching user to a group and prints the result as text, CSV or
 * JSON. whyNot does the database work and fills a WhyNotAnswer; writeWhyNot then only formats it.
 * The writers rely on what whyNot guarantees: routes are filled exactly when a user sees the
 * group, and owners only when the user does not. An empty owner list for such a user means that
 * the group's rows carry no owner id.
 */
#include "review/why_not.h"

#include "database/tsql_collation.h"
#include "text/text_forms.h"
#include "visibility/queries.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"

namespace torvane::review {

namespace {

// The rows of `group` as the routes pick them.
std::string groupCondition(const GroupKey& group) {
    return std::string(kGroupRowsTest) + groupTest(group);
}

std::string userText(const RouteRow& u) {
    return userDisplayName(u.lastname, u.firstname, u.usercode);
}

// Takes the first column of the first row; a result without rows counts as 0. std::stol throws
// when the text does not begin with a number.
long countOf(Connection& conn, const std::string& query) {
    auto rs = conn.Execute(query);
    return rs->atEOF() ? 0 : std::stol(fieldText(rs->Fields(0)));
}

}  // namespace

// True for an answer without users as well, so the result of whyNot has to be looked at first.
bool WhyNotAnswer::allSee() const {
    for (const auto& u : users)
        if (!u.sees) return false;
    return true;
}

std::optional<WhyNotNotFound> whyNot(Connection& conn, const std::string& typedUser,
                                     const GroupKey& group, WhyNotAnswer& answer) {
    // A reused answer loses its earlier content here. When the group turns out not to exist, the
    // users already read stay in it with sees false and both lists empty, so the return value
    // decides whether it may be used.
    answer = WhyNotAnswer{group, {}};
    const std::string users = typedUserCondition(typedUser, conn.dialect());
    // The outer join keeps users who have no usersecurity row; an inner join would report them as
    // not found. The userid at the end of the order keeps namesakes in a fixed order.
    for (auto rs = conn.Execute("select ui.userid, ui.lastname, ui.firstname, us.usercode, us.type "
                                "from sysdba.userinfo ui left outer join sysdba.usersecurity us "
                                "on (us.userid = ui.userid) where " +
                                users + " order by ui.lastname, ui.firstname, ui.userid");
         !rs->atEOF(); rs->MoveNext()) {
        UserAnswer a;
        a.user.userid = fieldText(rs->Fields("userid"));
        a.user.lastname = fieldText(rs->Fields("lastname"));
        a.user.firstname = fieldText(rs->Fields("firstname"));
        a.user.usercode = fieldText(rs->Fields("usercode"));
        a.user.type = fieldText(rs->Fields("type"));
        answer.users.push_back(std::move(a));
    }
    if (answer.users.empty()) return WhyNotNotFound{"No user \"" + typedUser + "\"."};
    // Separates a group that does not exist from one whose rows have no owner: the latter passes
    // here and ends with an empty owner list.
    if (countOf(conn, groupRowsCountQuery(group)) == 0)
        return WhyNotNotFound{"No group \"" + group.family + "/" + group.name +
                              "\" of type 8 in the families Account, Contact and Opportunity."};
    std::vector<Owner> owners;
    // A flag of its own, because an empty owner list is a valid result; testing owners.empty()
    // would repeat the query for every user who does not see such a group.
    bool ownersRead = false;
    for (auto& a : answer.users) {
        RouteSelection s;
        s.users = "ui.userid = " + tsqlLiteral(a.user.userid);
        s.group = group;
        forEachRoute(conn, routesQuery(s), [&](const RouteRow& r) { a.routes.push_back(r); });
        a.sees = !a.routes.empty();
        // Leaves owners empty for a user who sees the group; writeCsv would otherwise add "no"
        // records for that user. The owners are thus read only once somebody needs them.
        if (a.sees) continue;
        if (!ownersRead) {
            std::vector<std::string> ids;
            // A row without an owner gives access to nobody: no grant of it.
            for (auto rs = conn.Execute("select p.userid from sysdba.plugin p where " +
                                        groupCondition(group) +
                                        "and p.userid is not null order by p.userid");
                 !rs->atEOF(); rs->MoveNext()) {
                std::string id = fieldText(rs->Fields("userid"));
                // Comparing with the last id kept is enough because the query sorts by userid: A,
                // A, B becomes A, B. tsqlCompare is used so that ids the server holds equal count
                // as one owner.
                if (ids.empty() || tsqlCompare(ids.back(), id) != 0) ids.push_back(std::move(id));
            }
            for (const auto& id : ids) owners.push_back(describeOwner(conn, id));
            ownersRead = true;
        }
        // The owners depend on the group alone, so each user without access gets a copy of the
        // same list.
        a.owners = owners;
    }
    return std::nullopt;
}

namespace {

std::string ownerText(const Owner& o) {
    switch (o.kind) {
        case Owner::User:
            return o.id + ": the user " + o.name;
        case Owner::Code: {
            // A code without a description is named by its id: id X with an empty name and one
            // grant gives "X: the code X, granted to 1 user".
            std::string t = o.id + ": the code " + (o.name.empty() ? o.id : o.name);
            t += ", granted to " + std::to_string(o.grantedTo) +
                 (o.grantedTo == 1 ? " user" : " users");
            return t;
        }
        case Owner::Everyone:
            return o.id + ": everyone";
        case Owner::Nobody:
            return o.id + ": nobody (no user's id, no code granted to anybody)";
    }
    return o.id;
}

// What owns the row a route goes through: the user, a code, everyone.
const char* viaKind(Route route) {
    // Any route other than Own and Team counts as everyone, so a new kind of route needs its own
    // branch here.
    return ownerKindName(route == Route::Own    ? Owner::User
                         : route == Route::Team ? Owner::Code
                                                : Owner::Everyone);
}

// The owner's name as the owners of a group not seen are named: the user's
// own name for the own route, a code's description or id, everyone's.
std::string viaName(const RouteRow& user, const RouteRow& r) {
    return r.route == Route::Own ? userText(user) : r.viaName;
}

void writeText(std::ostream& out, const WhyNotAnswer& answer) {
    const std::string group = answer.group.family + "/" + answer.group.name;
    for (const auto& a : answer.users) {
        const std::string who = userText(a.user);
        if (a.sees) {
            // One line for each route, so a user with two routes appears twice.
            for (const auto& r : a.routes)
                out << who << " sees " << group << " through " << routeText(r) << "\n";
            continue;
        }
        out << who << " does not see " << group << ".\n";
        if (a.owners.empty()) {
            out << "  It has " << kNoOwnerPhrase << ": no grant can give access to it.\n";
            continue;
        }
        out << "  Owned by:\n";
        for (const auto& o : a.owners) out << "    " << ownerText(o) << "\n";
        out << "  Access would come from a grant to " << a.user.userid
            << " (a row of secrights) of any of:";
        for (const auto& o : a.owners) out << " " << o.id;
        out << "\n";
    }
}

void writeCsv(std::ostream& out, const WhyNotAnswer& answer) {
    out << "lastname,firstname,usercode,userid,family,name,sees,route,owner_id,owner_kind,"
           "owner_name\r\n";
    // For each user just one of the three steps below writes records: one per route, a single one
    // for a group without owners, or one per owner. Two routes give two "yes" records, three
    // owners give three "no" records.
    for (const auto& a : answer.users) {
        const RouteRow& u = a.user;
        for (const auto& r : a.routes)
            out << csvRecord({u.lastname, u.firstname, u.usercode, u.userid, answer.group.family,
                              answer.group.name, "yes", routeName(r.route), r.viaId,
                              viaKind(r.route), viaName(u, r)});
        // Without this record the user would be missing from the output. Its empty owner_id tells
        // it from an owner of kind Nobody, whose record carries the id found in the group's rows.
        if (!a.sees && a.owners.empty())
            out << csvRecord({u.lastname, u.firstname, u.usercode, u.userid, answer.group.family,
                              answer.group.name, "no", "", "", ownerKindName(Owner::Nobody), ""});
        for (const auto& o : a.owners)
            out << csvRecord({u.lastname, u.firstname, u.usercode, u.userid, answer.group.family,
                              answer.group.name, "no", "", o.id, ownerKindName(o.kind), o.name});
    }
}

void writeJson(std::ostream& out, const WhyNotAnswer& answer) {
    out << "[";
    bool firstUser = true;
    for (const auto& a : answer.users) {
        const RouteRow& u = a.user;
        // The separator goes before each object but the first, so no comma follows the last one,
        // which JSON would not allow.
        out << (firstUser ? "\n" : ",\n");
        firstUser = false;
        out << "{\"lastname\":" << jsonString(u.lastname)
            << ",\"firstname\":" << jsonString(u.firstname)
            << ",\"usercode\":" << jsonString(u.usercode) << ",\"userid\":" << jsonString(u.userid)
            << ",\"family\":" << jsonString(answer.group.family)
            << ",\"name\":" << jsonString(answer.group.name)
            << ",\"sees\":" << (a.sees ? "true" : "false") << ",\"routes\":[";
        bool first = true;
        for (const auto& r : a.routes) {
            out << (first ? "" : ",") << "{\"route\":" << jsonString(routeName(r.route))
                << ",\"via_id\":" << jsonString(r.viaId)
                << ",\"via_kind\":" << jsonString(viaKind(r.route))
                << ",\"via_name\":" << jsonString(viaName(u, r)) << "}";
            first = false;
        }
        out << "],\"owners\":[";
        first = true;
        for (const auto& o : a.owners) {
            out << (first ? "" : ",") << ownerJson(o);
            first = false;
        }
        out << "],\"grants_that_would_give_access\":[";
        first = true;
        // Repeats the ids of the owners above as a plain list; both arrays are written even when
        // empty, so every object has the same keys.
        for (const auto& o : a.owners) {
            out << (first ? "" : ",") << jsonString(o.id);
            first = false;
        }
        out << "]}";
    }
    // Without users the output is "[]" on one line; otherwise the closing bracket gets a line of
    // its own.
    out << (answer.users.empty() ? "]\n" : "\n]\n");
}

}  // namespace

void writeWhyNot(std::ostream& out, const WhyNotAnswer& answer, AnswerFormat format) {
    switch (format) {
        case AnswerFormat::Text:
            return writeText(out, answer);
        case AnswerFormat::Csv:
            return writeCsv(out, answer);
        case AnswerFormat::Json:
            return writeJson(out, answer);
    }
}

}  // namespace torvane::review

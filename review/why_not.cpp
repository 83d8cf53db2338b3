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
    std::string t = u.lastname + " " + u.firstname;
    if (!u.usercode.empty()) t += " (" + u.usercode + ")";
    return t;
}

long countOf(Connection& conn, const std::string& query) {
    auto rs = conn.Execute(query);
    return rs->atEOF() ? 0 : std::stol(fieldText(rs->Fields(0)));
}

Owner ownerOf(Connection& conn, const std::string& id) {
    Owner o;
    o.id = id;
    if (tsqlCompare(id, kEveryoneOwner) == 0) {
        o.kind = Owner::Everyone;
        return o;
    }
    {
        auto rs = conn.Execute(
            "select ui.lastname, ui.firstname, us.usercode from sysdba.userinfo ui "
            "left outer join sysdba.usersecurity us on (us.userid = ui.userid) where ui.userid = " +
            tsqlLiteral(id));
        if (!rs->atEOF()) {
            RouteRow u;
            u.lastname = fieldText(rs->Fields("lastname"));
            u.firstname = fieldText(rs->Fields("firstname"));
            u.usercode = fieldText(rs->Fields("usercode"));
            o.kind = Owner::User;
            o.name = userText(u);
            return o;
        }
    }
    bool code = false;
    {
        auto rs = conn.Execute("select seccodedesc from sysdba.seccodes where seccodeid = " +
                               tsqlLiteral(id));
        if (!rs->atEOF()) {
            code = true;
            const std::string desc = fieldText(rs->Fields("seccodedesc"));
            if (!trimTrailingBlanks(desc).empty()) o.name = desc;
        }
    }
    // Granted as the routes take grants: to a user, not the user's own id.
    o.grantedTo = countOf(
        conn,
        "select count(distinct ui.userid) from sysdba.secrights sr inner join sysdba.userinfo ui "
        "on (ui.userid = sr.accessid and not sr.seccodeid = ui.userid) where sr.seccodeid = " +
            tsqlLiteral(id));
    o.kind = code || o.grantedTo > 0 ? Owner::Code : Owner::Nobody;
    return o;
}

}  // namespace

const char* ownerKindName(Owner::Kind kind) {
    switch (kind) {
        case Owner::User:
            return "user";
        case Owner::Code:
            return "code";
        case Owner::Everyone:
            return "everyone";
        case Owner::Nobody:
            return "nobody";
    }
    return "";
}

bool WhyNotAnswer::allSee() const {
    for (const auto& u : users)
        if (!u.sees) return false;
    return true;
}

std::optional<WhyNotNotFound> whyNot(Connection& conn, const std::string& typedUser,
                                     const GroupKey& group, WhyNotAnswer& answer) {
    answer = WhyNotAnswer{group, {}};
    const std::string users = typedUserCondition(typedUser, conn.dialect());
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
    if (countOf(conn, groupRowsCountQuery(group)) == 0)
        return WhyNotNotFound{"No group \"" + group.family + "/" + group.name +
                              "\" of type 8 in the families Account, Contact and Opportunity."};
    std::vector<Owner> owners;
    bool ownersRead = false;
    for (auto& a : answer.users) {
        RouteSelection s;
        s.users = "ui.userid = " + tsqlLiteral(a.user.userid);
        s.group = group;
        forEachRoute(conn, routesQuery(s), [&](const RouteRow& r) { a.routes.push_back(r); });
        a.sees = !a.routes.empty();
        if (a.sees) continue;
        if (!ownersRead) {
            std::vector<std::string> ids;
            for (auto rs = conn.Execute("select p.userid from sysdba.plugin p where " +
                                        groupCondition(group) + " order by p.userid");
                 !rs->atEOF(); rs->MoveNext()) {
                std::string id = fieldText(rs->Fields("userid"));
                if (ids.empty() || tsqlCompare(ids.back(), id) != 0) ids.push_back(std::move(id));
            }
            for (const auto& id : ids) owners.push_back(ownerOf(conn, id));
            ownersRead = true;
        }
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

void writeText(std::ostream& out, const WhyNotAnswer& answer) {
    const std::string group = answer.group.family + "/" + answer.group.name;
    for (const auto& a : answer.users) {
        const std::string who = userText(a.user);
        if (a.sees) {
            for (const auto& r : a.routes)
                out << who << " sees " << group << " through " << routeText(r) << "\n";
            continue;
        }
        out << who << " does not see " << group << ".\n";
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
    for (const auto& a : answer.users) {
        const RouteRow& u = a.user;
        for (const auto& r : a.routes)
            out << csvRecord({u.lastname, u.firstname, u.usercode, u.userid, answer.group.family,
                              answer.group.name, "yes", routeName(r.route), r.viaId,
                              r.route == Route::Own    ? "user"
                              : r.route == Route::Team ? "code"
                                                       : "everyone",
                              r.viaName});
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
                << ",\"via_name\":" << jsonString(r.viaName) << "}";
            first = false;
        }
        out << "],\"owners\":[";
        first = true;
        for (const auto& o : a.owners) {
            out << (first ? "" : ",") << "{\"id\":" << jsonString(o.id)
                << ",\"kind\":" << jsonString(ownerKindName(o.kind))
                << ",\"name\":" << jsonString(o.name);
            if (o.kind == Owner::Code) out << ",\"granted_to\":" << o.grantedTo;
            out << "}";
            first = false;
        }
        out << "],\"grants_that_would_give_access\":[";
        first = true;
        for (const auto& o : a.owners) {
            out << (first ? "" : ",") << jsonString(o.id);
            first = false;
        }
        out << "]}";
    }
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

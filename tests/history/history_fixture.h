// What the history tests share: live databases built from rows on top of the
// CRM schema, the answers of the live questions' statements on a connection
// (to compare a history's answers with a live database's), and the bytes of a
// file (to tell that a refused or failed recording left it as it was).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/crm_schema.h"
#include "history/history_file.h"
#include "sqlite_fixture.h"
#include "visibility/queries.h"
#include "visibility/routes.h"

namespace torvane::testing {

inline std::string crmScript(const std::string& rows) {
    return std::string(crmSchema()) + "\n" + rows;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> rowsOf(Connection& conn, const std::string& sql) {
    return rowsOf(*conn.Execute(sql));
}

// Every statement the questions run, with every answer's rows, in one list:
// the user list, each entry's groups and counts (and Everybody's), every
// user's routes both ways the reports order them, the walk's statements, the
// everyone groups and the raw rows the reports and why-not read.
inline std::vector<std::string> answers(Connection& conn) {
    std::vector<std::string> out;
    const auto add = [&](const std::string& label, const std::string& sql) {
        out.push_back("== " + label);
        for (auto& row : rowsOf(conn, sql)) out.push_back(std::move(row));
    };
    // As the window reads it too: in parts at the same time where the connection can.
    out.push_back("== user list read as the window reads it");
    for (auto& row : rowsOf(*readUserList(conn, UserTypeBoxes{}, "")))
        out.push_back(std::move(row));
    for (const char* filter : {"a", "smith "}) {
        out.push_back(std::string("== user list filtered by ") + filter);
        for (auto& row : rowsOf(*readUserList(conn, UserTypeBoxes{}, filter)))
            out.push_back(std::move(row));
    }
    auto list = conn.Execute(userListQuery(UserTypeBoxes{}, "", conn.dialect()));
    std::vector<NameParts> names{NameParts{}};
    out.push_back("== user list");
    for (; !list->atEOF(); list->MoveNext()) {
        const auto& last = list->Fields(0);
        const auto& first = list->Fields(1);
        out.push_back(fieldText(last) + "|" + fieldText(first) + "|" + fieldText(list->Fields(2)));
        const auto text = [](const FieldValue& v) {
            return isNull(v) ? std::string() : std::get<std::string>(v);
        };
        names.emplace_back(text(last), text(first), NameParts::Row{isNull(last), isNull(first)});
    }
    for (const auto& name : names) {
        add("groups of " + name.last + "/" + name.first, groupsQuery(name, FamilyBoxes{}));
        add("counts of " + name.last + "/" + name.first, countsQuery(name));
        add("counts as recorded of " + name.last + "/" + name.first, recordedCountsQuery(name));
    }
    RouteSelection all;
    add("routes by name", routesQuery(all));
    all.order = RouteSelection::Order::ByUserId;
    add("routes by id", routesQuery(all));
    all.everyone = false;
    add("routes without everyone", routesQuery(all));
    add("user batch", embeddedUserBatchQuery("", 1000000));
    add("walk", embeddedRoutesByViewerQuery("", true));
    add("everyone groups", everyoneGroupsQuery());
    add("plugin rows",
        "select pluginid, Type, family, name, userid, basedon, createdate from sysdba.plugin "
        "order by pluginid");
    add("seccodes", "select seccodeid, seccodedesc from sysdba.seccodes order by seccodeid");
    return out;
}

}  // namespace torvane::testing

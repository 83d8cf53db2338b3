#include "history/timeline_changes.h"

#include "visibility/user_list.h"

namespace torvane::history {

namespace {

std::string idList(const std::vector<std::string>& ids) {
    std::string list;
    for (const auto& id : ids) list += (list.empty() ? "" : ", ") + tsqlLiteral(id);
    return list;
}

// "select valid_from, valid_until from sysdba.T_versions A where TEST".
std::string versionsOf(const char* table, const char* alias, const std::string& test) {
    return std::string("select ") + alias + ".valid_from, " + alias + ".valid_until from sysdba." +
           table + "_versions " + alias + " where " + test + " ";
}

// The group rows as the routes statements pick them (kGroupRowsTest on `p`).
std::string groupRows(const std::optional<GroupKey>& group) {
    return std::string(kGroupRowsTest) + groupTest(group);
}

// Every recording a version of `statement`'s rows began or ended at.
std::set<int64_t> boundsOf(Connection& versions, const std::string& statement) {
    std::set<int64_t> at;
    const auto add = [&](const FieldValue& v) {
        if (const auto* id = std::get_if<int64_t>(&v))
            at.insert(*id);
        else if (!isNull(v))
            at.insert(std::stoll(fieldText(v)));
    };
    versions.ExecuteEachRow(statement, [&](const Recordset& rs) {
        add(rs.Fields(0));
        add(rs.Fields(1));
    });
    return at;
}

std::string userRows(const std::string& ids) {
    return versionsOf("userinfo", "ui", "ui.userid in (" + ids + ")") + "union all " +
           versionsOf("usersecurity", "us", "us.userid in (" + ids + ")");
}

}  // namespace

std::vector<std::string> typedUserCandidates(Connection& versions, std::string_view typed) {
    std::vector<std::string> ids;
    versions.ExecuteEachRow(
        "select ui.userid from sysdba.userinfo_versions ui where " +
            typedNameCondition(typed, "ui") +
            " union all select us.userid from sysdba.usersecurity_versions us where us.usercode "
            "= " +
            tsqlLiteral(typed),
        [&](const Recordset& rs) { ids.push_back(fieldText(rs.Fields(0))); });
    return ids;
}

std::set<int64_t> userRowChanges(Connection& versions, const std::vector<std::string>& ids) {
    if (ids.empty()) return {};
    return boundsOf(versions, userRows(idList(ids)));
}

std::set<int64_t> userAccessChanges(Connection& versions, const std::vector<std::string>& ids,
                                    const std::optional<GroupKey>& group) {
    if (ids.empty()) return {};
    const std::string list = idList(ids);
    const std::string granted =
        "(select sr2.seccodeid from sysdba.secrights_versions sr2 where sr2.accessid in (" + list +
        "))";
    const std::string everyone = tsqlLiteral(kEveryoneOwner);
    std::string q = userRows(list);
    q += "union all " + versionsOf("secrights", "sr", "sr.accessid in (" + list + ")");
    q += "union all " + versionsOf("seccodes", "sc", "sc.seccodeid in " + granted);
    q += "union all " + versionsOf("seccodes", "sc", "sc.seccodeid = " + everyone);
    // Each owner in a branch of its own, for the owner's index to find them.
    q += "union all " +
         versionsOf("plugin", "p", "p.userid in (" + list + ") and " + groupRows(group));
    q += "union all " +
         versionsOf("plugin", "p", "p.userid in " + granted + " and " + groupRows(group));
    q += "union all " +
         versionsOf("plugin", "p", "p.userid = " + everyone + " and " + groupRows(group));
    if (group) q += "union all " + versionsOf("plugin", "p", groupRows(group));
    return boundsOf(versions, q);
}

std::set<int64_t> groupAccessChanges(Connection& versions, const GroupKey& group) {
    // The test names its table `p`, which inside the subquery is the
    // subquery's own.
    const std::string owners =
        "(select p.userid from sysdba.plugin_versions p where " + groupRows(group) + ")";
    // The team route leaves everyone's code out.
    const std::string everyone = tsqlLiteral(kEveryoneOwner);
    const std::string viewers =
        "(select sr2.accessid from sysdba.secrights_versions sr2 where sr2.seccodeid in " + owners +
        " and not sr2.seccodeid = " + everyone + ")";
    std::string q = versionsOf("plugin", "p", groupRows(group));
    q += "union all " +
         versionsOf("secrights", "sr",
                    "sr.seccodeid in " + owners + " and not sr.seccodeid = " + everyone);
    q += "union all " + versionsOf("seccodes", "sc", "sc.seccodeid in " + owners);
    for (const std::string& users : {owners, viewers}) {
        q += "union all " + versionsOf("userinfo", "ui", "ui.userid in " + users);
        q += "union all " + versionsOf("usersecurity", "us", "us.userid in " + users);
    }
    return boundsOf(versions, q);
}

}  // namespace torvane::history

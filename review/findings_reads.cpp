#include "review/findings_reads.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "database/tsql_collation.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"

namespace torvane::review {

namespace {

// A field's text without a copy when it is text; NULL as empty.
std::string_view textOf(const FieldValue& value, std::string& scratch) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    scratch = fieldText(value);
    return scratch;
}

// The users of a batch (a condition on `ui` by userid) with their security
// rows, by userid.
std::string usersQuery(const std::string& batch) {
    return "select ui.userid, ui.lastname, ui.firstname, us.usercode, us.type, us.userid as secid "
           "from sysdba.userinfo ui left outer join sysdba.usersecurity us on (us.userid = "
           "ui.userid) where " +
           batch + " order by ui.userid";
}

// A group's key as a row of it spells it; a NULL name is apart from every
// text, as the statements compare it.
struct GroupBound {
    std::string family, name;
    bool nameNull = false;
};

// The groups' rows above `after` (from the first when absent).
std::string afterCondition(const std::optional<GroupBound>& after) {
    if (!after) return "";
    const std::string f = tsqlLiteral(after->family);
    if (after->nameNull)
        return "and (p.family > " + f + " or (p.family = " + f + " and p.name is not null)) ";
    return "and (p.family > " + f + " or (p.family = " + f + " and p.name > " +
           tsqlLiteral(after->name) + ")) ";
}

// The groups' rows up to `upTo` and all of its rows; NULL names come first.
std::string upToCondition(const GroupBound& upTo) {
    const std::string f = tsqlLiteral(upTo.family);
    if (upTo.nameNull)
        return "and (p.family < " + f + " or (p.family = " + f + " and p.name is null)) ";
    return "and (p.family < " + f + " or (p.family = " + f +
           " and (p.name is null or p.name <= " + tsqlLiteral(upTo.name) + "))) ";
}

// The key of the `count`th group row above `after`, or none when fewer are
// left: where a batch of the server's group rows ends, numbered as the walk's
// user batches are.
std::string groupBatchEndQuery(const std::optional<GroupBound>& after, int count) {
    return std::string(
               "select b.family, b.name from (select p.family, p.name, row_number() over "
               "(order by p.family, p.name) as n from sysdba.plugin p where ") +
           kGroupRowsTest + afterCondition(after) + ") b where b.n = " + std::to_string(count);
}

// The groups' rows with their owners above `after` and up to `upTo` (to the
// last when absent), in the order of the index on family and name, so that
// the engine sorts nothing (a group's owners, a few, are sorted here). A
// batch holds every row of the groups it reaches.
std::string groupOwnersQuery(const std::optional<GroupBound>& after,
                             const std::optional<GroupBound>& upTo) {
    return std::string("select p.family, p.name, p.userid from sysdba.plugin p where ") +
           kGroupRowsTest + afterCondition(after) + (upTo ? upToCondition(*upTo) : "") +
           "order by p.family, p.name";
}

// The test of the groups' rows with the list of families a filter only (a
// unary plus keeps the column's collation): with the list usable, the
// engine took it over the row value and read each batch's family from its
// first row, so that reading every group grew with the square of the rows
// (7.4 s at 2 million rows against 0.13 s at 200 000).
std::string familiesAsFilter() {
    std::string test = kGroupRowsTest;
    if (const auto at = test.find("p.family in"); at != std::string::npos) test.insert(at, "+");
    return test;
}

// The embedded engine's batch: the first `count` group rows above `after`,
// found by one seek on the index (a row value compares as the index orders;
// every text is at least '' under the server's rules).
std::string embeddedGroupOwnersQuery(const std::optional<GroupBound>& after, int count) {
    std::string q = "select p.family, p.name, p.userid from sysdba.plugin p where " +
                    (after ? familiesAsFilter() : std::string(kGroupRowsTest));
    if (after)
        q += "and (p.family, p.name) " +
             (after->nameNull
                  ? ">= (" + tsqlLiteral(after->family) + ", '') "
                  : "> (" + tsqlLiteral(after->family) + ", " + tsqlLiteral(after->name) + ") ");
    return q + "order by p.family, p.name limit " + std::to_string(count);
}

void handRow(const Recordset& rs, const GroupRow& row, std::string (&scratch)[3]) {
    const std::string_view family = textOf(rs.Fields(0), scratch[0]),
                           name = textOf(rs.Fields(1), scratch[1]);
    if (isNull(rs.Fields(2))) return row(family, name, nullptr);
    const std::string_view owner = textOf(rs.Fields(2), scratch[2]);
    row(family, name, &owner);
}

struct HeldRow {
    std::string family, name, owner;
    bool ownerless = false;
};

void handHeld(const std::vector<HeldRow>& held, const GroupRow& row) {
    for (const HeldRow& h : held) {
        const std::string_view owner = h.owner;
        row(std::string_view(h.family), std::string_view(h.name), h.ownerless ? nullptr : &owner);
    }
}

bool sameKey(const GroupBound& a, const GroupBound& b) {
    return a.nameNull == b.nameNull && tsqlCompare(a.family, b.family) == 0 &&
           tsqlCompare(a.name, b.name) == 0;
}

}  // namespace

void forEachGroupRow(Connection& conn, int batch, const GroupRow& row) {
    if (batch < 1) batch = 1;
    std::string scratch[3];
    std::optional<GroupBound> after;
    if (conn.dialect() != SqlDialect::EmbeddedSqlite) {
        for (;;) {
            std::optional<GroupBound> upTo;
            {
                auto end = conn.Execute(groupBatchEndQuery(after, batch));
                if (!end->atEOF())
                    upTo = GroupBound{fieldText(end->Fields(0)), fieldText(end->Fields(1)),
                                      isNull(end->Fields(1))};
            }
            for (auto rs = conn.Execute(groupOwnersQuery(after, upTo)); !rs->atEOF();
                 rs->MoveNext())
                handRow(*rs, row, scratch);
            if (!upTo) return;
            after = std::move(upTo);
        }
    }
    std::vector<HeldRow> held;  // the rows of the last group met
    GroupBound heldKey;
    for (int count = batch;;) {
        held.clear();
        std::optional<GroupBound> done;  // the last group handed on
        int rows = 0;
        for (auto rs = conn.Execute(embeddedGroupOwnersQuery(after, count)); !rs->atEOF();
             rs->MoveNext(), ++rows) {
            GroupBound key{fieldText(rs->Fields(0)), fieldText(rs->Fields(1)),
                           isNull(rs->Fields(1))};
            if (!held.empty() && !sameKey(heldKey, key)) {
                handHeld(held, row);
                held.clear();
                done = heldKey;
            }
            if (held.empty()) heldKey = key;
            HeldRow& h = held.emplace_back();
            h.family = std::move(key.family);
            h.name = std::move(key.name);
            h.ownerless = isNull(rs->Fields(2));
            if (!h.ownerless) h.owner = fieldText(rs->Fields(2));
        }
        if (rows < count) return handHeld(held, row);
        // A group of more rows than the batch: a larger one.
        if (!done) {
            count *= 2;
            continue;
        }
        after = std::move(done);
        count = batch;
    }
}

UserEntry userEntry(const UserTable& users, std::size_t i, long groupsSeen) {
    UserEntry u;
    u.userid = users.userid(i);
    u.lastname = users.lastname(i);
    u.firstname = users.firstname(i);
    u.usercode = users.usercode(i);
    u.type = users.type(i);
    u.hasSecurityRow = users.hasSecurityRow(i);
    u.groupsSeen = groupsSeen;
    return u;
}

long countGroupRows(Connection& conn) {
    auto rs =
        conn.Execute(std::string("select count(*) from sysdba.plugin p where ") + kGroupRowsTest);
    return rs->atEOF() ? 0 : std::stol(fieldText(rs->Fields(0)));
}

UserTable readUsers(Connection& conn, int batch) {
    UserTable users;
    {
        auto rs = conn.Execute("select count(*) from sysdba.userinfo");
        if (!rs->atEOF()) users.reserve(std::stoul(fieldText(rs->Fields(0))));
    }
    // In batches of users by userid, as the walk takes them; each user's
    // security rows come with the user.
    std::string scratch[5];
    for (std::string after;;) {
        std::string upTo;
        {
            auto rs = conn.Execute(userBatchEndQuery(after, std::max(batch, 1)));
            if (rs->atEOF() || isNull(rs->Fields("upTo"))) break;
            upTo = fieldText(rs->Fields("upTo"));
        }
        for (auto rs = conn.Execute(usersQuery(userIdRangeCondition(after, upTo))); !rs->atEOF();
             rs->MoveNext()) {
            const std::string_view userid = textOf(rs->Fields("userid"), scratch[0]);
            // A second security row of one user would repeat the user.
            if (users.size() > 0 && tsqlCompare(users.userid(users.size() - 1), userid) == 0)
                continue;
            users.add(userid, textOf(rs->Fields("lastname"), scratch[1]),
                      textOf(rs->Fields("firstname"), scratch[2]),
                      textOf(rs->Fields("usercode"), scratch[3]),
                      textOf(rs->Fields("type"), scratch[4]), !isNull(rs->Fields("secid")));
        }
        after = std::move(upTo);
    }
    users.shrinkToFit();
    return users;
}

}  // namespace torvane::review

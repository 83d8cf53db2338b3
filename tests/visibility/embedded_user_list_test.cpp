// The user list the embedded engine runs in its own dialect against the
// server's text on the same engine: every row, for every combination of the
// type boxes and a set of name filters, on generated databases with awkward
// names added.
//
// Where names are twins under the server's comparison ("Brown" and "Brown "),
// the server's statement groups them first by name and group, and tests the
// name filter afterwards on the one spelling each grouped row carries, a
// spelling of one of the users who see that group, picked by the engine. So a
// filter that tells the twins apart ("Brown_") has a set of right answers, not
// one. Both statements are checked against that set, worked out here from the
// tables by the server's rules; where no twin is in play the set holds one
// answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "database/sqlite_script.h"
#include "database/table_recordset.h"
#include "database/tsql_collation.h"
#include "database/tsql_like.h"
#include "demo/crm_schema.h"
#include "demo/generator_output.h"
#include "visibility/embedded_user_list.h"
#include "visibility/queries.h"
#include "tests/visibility/fixture_db.h"

namespace torvane {
namespace {

using testing::cellText;
using testing::readTextFile;
using testing::TempDir;

struct ListRow {
    FieldValue lastname, firstname, groupCount;
};

std::string rowText(const ListRow& row);

std::vector<ListRow> listRows(Recordset& rs) {
    std::vector<ListRow> rows;
    for (; !rs.atEOF(); rs.MoveNext())
        rows.push_back({rs.Fields("lastname"), rs.Fields("firstname"), rs.Fields("groupCount")});
    return rows;
}

std::vector<ListRow> listRows(Connection& conn, const std::string& query) {
    return listRows(*conn.Execute(query));
}

// The same values of the same kinds, texts byte for byte, in the same order.
std::string difference(const std::vector<ListRow>& rows, const std::vector<ListRow>& expected) {
    for (size_t i = 0; i < rows.size() && i < expected.size(); ++i) {
        const ListRow& a = rows[i];
        const ListRow& b = expected[i];
        if (a.lastname != b.lastname || a.firstname != b.firstname || a.groupCount != b.groupCount)
            return "row " + std::to_string(i) + ": " + rowText(a) + " where " + rowText(b);
    }
    if (rows.size() != expected.size())
        return std::to_string(rows.size()) + " rows where " + std::to_string(expected.size());
    return {};
}

std::string rowText(const ListRow& row) {
    return cellText(row.lastname) + "|" + cellText(row.firstname) + "|" + cellText(row.groupCount);
}

// A text column: nullopt for NULL.
using Text = std::optional<std::string>;

Text textOf(const FieldValue& value) {
    if (isNull(value)) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return cellText(value);
}

// The order and grouping of the server: NULL first and apart from every text,
// texts by the collation (case and trailing blanks ignored).
int compareText(const Text& a, const Text& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return tsqlCompare(*a, *b);
}

// "=" and "<>" of the server: unknown, and so false, when either side is NULL.
bool equalText(const Text& a, const Text& b) {
    return a && b && tsqlCompare(*a, *b) == 0;
}
bool unequalText(const Text& a, const Text& b) {
    return a && b && tsqlCompare(*a, *b) != 0;
}

using Key = std::pair<Text, Text>;
struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
        const int first = compareText(a.first, b.first);
        return first != 0 ? first < 0 : compareText(a.second, b.second) < 0;
    }
};

struct UserRow {
    Text userid, lastname, firstname;
};
struct SecurityRow {
    Text userid, type;
};
struct RightRow {
    Text accessid, seccodeid;
};
struct PluginRow {
    Text userid, family, name;
    FieldValue type;
};

struct Tables {
    std::vector<UserRow> users;
    std::vector<SecurityRow> security;
    std::vector<RightRow> rights;
    std::vector<PluginRow> plugins;
};

Tables readTables(Connection& conn) {
    Tables t;
    for (auto rs = conn.Execute("select userid, lastname, firstname from sysdba.userinfo");
         !rs->atEOF(); rs->MoveNext())
        t.users.push_back({textOf(rs->Fields(0)), textOf(rs->Fields(1)), textOf(rs->Fields(2))});
    for (auto rs = conn.Execute("select userid, type from sysdba.usersecurity"); !rs->atEOF();
         rs->MoveNext())
        t.security.push_back({textOf(rs->Fields(0)), textOf(rs->Fields(1))});
    for (auto rs = conn.Execute("select accessid, seccodeid from sysdba.secrights"); !rs->atEOF();
         rs->MoveNext())
        t.rights.push_back({textOf(rs->Fields(0)), textOf(rs->Fields(1))});
    for (auto rs = conn.Execute("select userid, family, name, Type from sysdba.plugin");
         !rs->atEOF(); rs->MoveNext())
        t.plugins.push_back(
            {textOf(rs->Fields(0)), textOf(rs->Fields(1)), textOf(rs->Fields(2)), rs->Fields(3)});
    return t;
}

bool typeEightOrNull(const FieldValue& type) {
    if (isNull(type)) return true;
    if (const auto* i = std::get_if<int64_t>(&type)) return *i == 8;
    if (const auto* d = std::get_if<double>(&type)) return *d == 8.0;
    return false;
}

// A user as the server's joins see one: the security types (one row per
// type test to pass) and every group of the three families the user sees.
struct Viewer {
    UserRow user;
    std::vector<Text> types;
    std::vector<Key> groups;
};

std::vector<Viewer> viewersOf(const Tables& t) {
    const Text syst = std::string("SYST00000001");
    const Text families[] = {std::string("Contact"), std::string("Account"),
                             std::string("Opportunity")};
    std::vector<Viewer> viewers;
    for (const auto& u : t.users) {
        Viewer v{u, {}, {}};
        for (const auto& s : t.security)
            if (equalText(s.userid, u.userid)) v.types.push_back(s.type);
        std::vector<Text> owners{u.userid, syst};
        for (const auto& r : t.rights)
            if (equalText(r.accessid, u.userid) && unequalText(r.seccodeid, u.userid) &&
                unequalText(r.seccodeid, syst))
                owners.push_back(r.seccodeid);
        for (const auto& p : t.plugins) {
            bool owned = false;
            for (const auto& owner : owners) owned = owned || equalText(p.userid, owner);
            bool family = false;
            for (const auto& f : families) family = family || equalText(p.family, f);
            if (owned && family && typeEightOrNull(p.type)) v.groups.push_back({p.family, p.name});
        }
        viewers.push_back(std::move(v));
    }
    return viewers;
}

// Per name, how many of its groups the server keeps under a filter: those
// whose every viewer's spelling passes are always kept, those where only some
// do are kept when the engine picks a passing spelling.
struct NameAnswers {
    int always = 0, maybe = 0;
};
using Answers = std::map<Key, NameAnswers, KeyLess>;

Answers possibleAnswers(const std::vector<Viewer>& viewers, const std::vector<Text>& typeCodes,
                        const std::vector<std::string>& words) {
    const auto passes = [&words](const UserRow& u) {
        for (const auto& word : words) {
            const std::string pattern = word + "%";
            if (!(u.lastname && tsqlLike(*u.lastname, pattern)) &&
                !(u.firstname && tsqlLike(*u.firstname, pattern)))
                return false;
        }
        return true;
    };
    struct Seen {
        bool anyPasses = false, allPass = true;
    };
    std::map<Key, std::map<Key, Seen, KeyLess>, KeyLess> groupsByName;
    for (const auto& v : viewers) {
        bool typed = false;
        for (const auto& type : v.types)
            for (const auto& code : typeCodes) typed = typed || equalText(type, code);
        if (!typed) continue;
        const bool pass = passes(v.user);
        for (const auto& group : v.groups) {
            Seen& seen = groupsByName[{v.user.lastname, v.user.firstname}][group];
            seen.anyPasses = seen.anyPasses || pass;
            seen.allPass = seen.allPass && pass;
        }
    }
    Answers answers;
    for (const auto& [name, groups] : groupsByName) {
        NameAnswers a;
        for (const auto& [group, seen] : groups) {
            if (seen.allPass) {
                ++a.always;
            } else if (seen.anyPasses) {
                ++a.maybe;
            }
        }
        if (a.always + a.maybe > 0) answers[name] = a;
    }
    return answers;
}

// Empty when `rows` is one of the possible answers, else what is wrong.
std::string misfit(const std::vector<ListRow>& rows, const Answers& answers) {
    std::optional<Key> previous;
    std::map<Key, bool, KeyLess> listed;
    for (const auto& row : rows) {
        const Key key{textOf(row.lastname), textOf(row.firstname)};
        if (previous && !KeyLess{}(*previous, key))
            return rowText(row) + " out of order or listed twice";
        previous = key;
        const auto it = answers.find(key);
        if (it == answers.end()) return rowText(row) + " is no name the list can show";
        const auto* count = std::get_if<int64_t>(&row.groupCount);
        const auto [always, maybe] = it->second;
        if (!count || *count < 1 || *count < always || *count > always + maybe)
            return rowText(row) + " where the count can be " + std::to_string(std::max(always, 1)) +
                   " to " + std::to_string(always + maybe);
        listed[key] = true;
    }
    for (const auto& [key, a] : answers)
        if (a.always > 0 && !listed.count(key))
            return "missing " + cellText(key.first ? FieldValue(*key.first) : FieldValue(Null{})) +
                   "|" + cellText(key.second ? FieldValue(*key.second) : FieldValue(Null{})) +
                   " with " + std::to_string(a.always) + " groups";
    return {};
}

bool ambiguous(const Answers& answers) {
    for (const auto& [key, a] : answers)
        if (a.maybe > 0) return true;
    return false;
}

UserTypeBoxes boxesOf(unsigned bits) {
    return {(bits & 1) != 0,  (bits & 2) != 0,  (bits & 4) != 0, (bits & 8) != 0,
            (bits & 16) != 0, (bits & 32) != 0, (bits & 64) != 0};
}

std::vector<Text> typeCodesOf(unsigned bits) {
    std::vector<Text> codes{std::string("Garbage")};
    const char* const letters = "NMCPVTR";
    for (int i = 0; i < 7; ++i)
        if (bits & (1u << i)) codes.push_back(std::string(1, letters[i]));
    return codes;
}

// The text inside the parentheses of the statements' type test.
std::string typeListOf(unsigned bits) {
    std::string list;
    for (const auto& code : typeCodesOf(bits)) list += (list.empty() ? "'" : ", '") + *code + "'";
    return list;
}

std::vector<std::string> wordsOf(const std::string& filter) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : filter + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Single letters, apostrophes, pattern characters, several words, and words
// whose "_" or bracket reaches just past one twin's name into the other's
// trailing blank.
const char* const kFilters[] = {
    "",         "a",     "S",        "o'",     "%",           "_",      "[",
    "lab_",     "an sm", "  dup d ", "Brown_", "dup_",        "DUP_ d", "smith_ a",
    "brown[ ]", "_ ann", "trail_",   "%_",     "brown[^x] t",
};

struct Sizes {
    GeneratorSizes generator;
    const char* name;
};

// Names the case in test lists instead of its bytes.
void PrintTo(const Sizes& sizes, std::ostream* out) {
    *out << sizes.name;
}

class EmbeddedUserList : public ::testing::TestWithParam<Sizes> {};

TEST_P(EmbeddedUserList, BothStatementsGiveAnAnswerTheServerCanGive) {
    const Sizes& sizes = GetParam();
    TempDir dir;
    const std::string file = dir.path() + "/generated.sqlite";
    buildSqliteDatabaseFromScript(
        generatorScript(TORVANE_DEMO_GENERATOR, sizes.generator) +
            readTextFile(std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/awkward_users.sql"),
        file);
    auto conn = createConnection();
    conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file);
    conn->setCommandTimeout(0);
    ASSERT_EQ(conn->dialect(), SqlDialect::EmbeddedSqlite);
    const auto viewers = viewersOf(readTables(*conn));

    int nonEmpty = 0, withTwins = 0;
    for (unsigned bits = 0; bits < 128; ++bits) {
        for (const char* filter : kFilters) {
            const auto boxes = boxesOf(bits);
            const auto answers = possibleAnswers(viewers, typeCodesOf(bits), wordsOf(filter));
            const auto where = ::testing::Message() << sizes.name << ", boxes " << bits
                                                    << ", filter \"" << filter << "\"";
            const auto server = listRows(*conn, userListQuery(boxes, filter));
            ASSERT_EQ(misfit(server, answers), "") << where << ", the server's statement";
            const auto embedded =
                listRows(*conn, userListQuery(boxes, filter, SqlDialect::EmbeddedSqlite));
            ASSERT_EQ(misfit(embedded, answers), "") << where << ", the embedded statement";
            // Read in parts, one per family, at the same time: the embedded
            // statement's rows to the byte, through the window's way in and
            // through the parts themselves (which the window's way takes
            // only on a machine of several processors).
            auto together = readUserList(*conn, boxes, filter);
            ASSERT_EQ(difference(listRows(*together), embedded), "") << where << ", read in parts";
            auto parts = mergeUserListParts(conn->ExecuteTogether(
                embeddedUserListParts(typeListOf(bits), filterWords(filter))));
            ASSERT_EQ(difference(listRows(*parts), embedded), "") << where << ", the parts";
            nonEmpty += answers.empty() ? 0 : 1;
            withTwins += ambiguous(answers) ? 1 : 0;
        }
    }
    // The comparison means something only if most lists hold users, and the
    // twins must be in play somewhere.
    EXPECT_GT(nonEmpty, 128 * 5);
    EXPECT_GT(withTwins, 128 / 4);
}

INSTANTIATE_TEST_SUITE_P(GeneratedDatabases, EmbeddedUserList,
                         ::testing::Values(Sizes{{20, 80, 30, 1}, "seed1"},
                                           Sizes{{40, 150, 60, 2}, "seed2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two users whose last names differ only by a trailing blank, each owning a
// group of their own, and no group that both see: the filter "Brown_" takes
// only the second spelling, so one user with one group, shown as that user
// spells the name. Both statements, on the embedded engine.
TEST(EmbeddedUserListTwins, AFilterThatTakesOneTwinCountsThatTwinsGroups) {
    TempDir dir;
    const std::string file = dir.path() + "/twins.sqlite";
    buildSqliteDatabaseFromScript(
        std::string(crmSchema()) +
            "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES "
            "('U1', 'u1', 'Brown', 'Tom'), ('U2', 'u2', 'Brown ', 'Tom')\nGO\n"
            "INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES "
            "('U1', 'U1', 'N'), ('U2', 'U2', 'N')\nGO\n"
            "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES "
            "('P1', 8, 'Account', 'Ones', 'U1'), ('P2', 8, 'Contact', 'Twos', 'U2')\nGO\n",
        file);
    auto conn = createConnection();
    conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file);
    for (const auto dialect : {SqlDialect::TransactSql, SqlDialect::EmbeddedSqlite}) {
        const char* const which = dialect == SqlDialect::TransactSql ? "server's" : "embedded";
        std::vector<std::string> rows;
        for (const auto& row : listRows(*conn, userListQuery({}, "Brown_", dialect)))
            rows.push_back(rowText(row));
        EXPECT_EQ(rows, std::vector<std::string>{"Brown |Tom|1"}) << which;
        // Without the "_" both twins pass: one entry, both groups.
        const auto both = listRows(*conn, userListQuery({}, "Brown", dialect));
        ASSERT_EQ(both.size(), 1u) << which;
        EXPECT_EQ(tsqlCompare(std::get<std::string>(both[0].lastname), "Brown"), 0) << which;
        EXPECT_EQ(both[0].groupCount, FieldValue(int64_t{2})) << which;
    }
}

// Parts that do not list the same names in the same places (the database
// changed between them) make no list; names of no group are left out and a
// name is spelled as the first part spells it.
TEST(EmbeddedUserListParts, TheMergeSumsEachNamesCountsAndRefusesPartsThatDisagree) {
    using Row = std::vector<FieldValue>;
    const auto part = [](const std::vector<Row>& rows) {
        auto rs = std::make_unique<TableRecordset>(
            std::vector<std::string>{"n", "lastname", "firstname", "groupCount"});
        for (const auto& row : rows)
            for (const auto& value : row) rs->append(value);
        return std::unique_ptr<Recordset>(std::move(rs));
    };
    const auto merged = [&](const std::vector<std::vector<Row>>& parts) {
        std::vector<std::unique_ptr<Recordset>> sets;
        for (const auto& rows : parts) sets.push_back(part(rows));
        std::vector<std::string> texts;
        for (const auto& row : listRows(*mergeUserListParts(std::move(sets))))
            texts.push_back(rowText(row));
        return texts;
    };
    const FieldValue null = Null{};
    const std::vector<Row> first = {
        {int64_t{1}, null, null, int64_t{0}},
        {int64_t{2}, std::string("Brown"), std::string("Tom"), int64_t{2}},
        {int64_t{3}, std::string("Gray"), null, int64_t{0}}};
    const std::vector<Row> second = {
        {int64_t{1}, null, null, int64_t{1}},
        {int64_t{2}, std::string("Brown "), std::string("Tom"), int64_t{5}},
        {int64_t{3}, std::string("Gray"), null, int64_t{0}}};
    EXPECT_EQ(merged({first, second}), (std::vector<std::string>{"NULL|NULL|1", "Brown|Tom|7"}));
    EXPECT_EQ(merged({first}), (std::vector<std::string>{"Brown|Tom|2"}));
    EXPECT_TRUE(merged({}).empty());
    const std::vector<Row> shorter(second.begin(), second.end() - 1);
    std::vector<Row> elsewhere = second;
    elsewhere[1][0] = int64_t{4};
    for (const auto& other : {shorter, elsewhere}) {
        EXPECT_THROW(merged({first, other}), RaisedError);
        EXPECT_THROW(merged({other, first}), RaisedError);
    }
}

}  // namespace
}  // namespace torvane

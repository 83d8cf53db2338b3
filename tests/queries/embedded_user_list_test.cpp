// The user list the embedded engine runs in its own dialect against the
// server's text on the same engine: every row, for every combination of the
// type boxes and a set of name filters, on generated databases with awkward
// names added.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "database/sqlite_script.h"
#include "database/tsql_collation.h"
#include "demo/generator_output.h"
#include "mainwindow/embedded_user_list.h"
#include "mainwindow/queries.h"
#include "tests/queries/fixture_db.h"

namespace torvane {
namespace {

using testing::cellText;
using testing::readTextFile;
using testing::TempDir;

struct ListRow {
    FieldValue lastname, firstname, groupCount;
};

std::vector<ListRow> listRows(Connection& conn, const std::string& query) {
    std::vector<ListRow> rows;
    for (auto rs = conn.Execute(query); !rs->atEOF(); rs->MoveNext())
        rows.push_back({rs->Fields("lastname"), rs->Fields("firstname"), rs->Fields("groupCount")});
    return rows;
}

// Names the grouping merged ("Smith" and "SMITH ") may be shown in any of
// their spellings, by the server as by either statement here: a name is
// matched as the server compares names.
bool sameName(const FieldValue& a, const FieldValue& b) {
    if (isNull(a) || isNull(b)) return isNull(a) && isNull(b);
    return tsqlCompare(std::get<std::string>(a), std::get<std::string>(b)) == 0;
}

std::string rowText(const ListRow& row) {
    return cellText(row.lastname) + "|" + cellText(row.firstname) + "|" + cellText(row.groupCount);
}

UserTypeBoxes boxesOf(unsigned bits) {
    return {(bits & 1) != 0,  (bits & 2) != 0,  (bits & 4) != 0, (bits & 8) != 0,
            (bits & 16) != 0, (bits & 32) != 0, (bits & 64) != 0};
}

// Single letters, apostrophes, pattern characters, several words. Words whose
// "_" or bracket reaches just past a name that has a twin with a trailing blank
// ("Brown_" for "Brown" and "Brown ") are left out: the server's statement
// tests one spelling of such a name, chosen by the engine, so it has no single
// answer to compare with.
const char* const kFilters[] = {"", "a", "S", "o'", "%", "_", "[", "lab_", "an sm", "  dup d "};

struct Sizes {
    GeneratorSizes generator;
    const char* name;
};

// Names the case in test lists instead of its bytes.
void PrintTo(const Sizes& sizes, std::ostream* out) {
    *out << sizes.name;
}

class EmbeddedUserList : public ::testing::TestWithParam<Sizes> {};

TEST_P(EmbeddedUserList, GivesEveryRowOfTheServersStatement) {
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

    int nonEmpty = 0;
    for (unsigned bits = 0; bits < 128; ++bits) {
        for (const char* filter : kFilters) {
            const auto boxes = boxesOf(bits);
            const auto expected = listRows(*conn, userListQuery(boxes, filter));
            const auto actual =
                listRows(*conn, userListQuery(boxes, filter, SqlDialect::EmbeddedSqlite));
            const auto where = ::testing::Message() << sizes.name << ", boxes " << bits
                                                    << ", filter \"" << filter << "\"";
            ASSERT_EQ(actual.size(), expected.size()) << where;
            for (size_t i = 0; i < expected.size(); ++i) {
                const bool same = sameName(actual[i].lastname, expected[i].lastname) &&
                                  sameName(actual[i].firstname, expected[i].firstname) &&
                                  actual[i].groupCount == expected[i].groupCount;
                ASSERT_TRUE(same) << where << ", row " << i << ": " << rowText(actual[i])
                                  << " instead of " << rowText(expected[i]);
            }
            nonEmpty += expected.empty() ? 0 : 1;
        }
    }
    // The comparison means something only if most lists hold users.
    EXPECT_GT(nonEmpty, 128 * 5);
}

INSTANTIATE_TEST_SUITE_P(GeneratedDatabases, EmbeddedUserList,
                         ::testing::Values(Sizes{{20, 80, 30, 1}, "seed1"},
                                           Sizes{{40, 150, 60, 2}, "seed2"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LooseNamePattern, MatchesNoLessAndCannotTellTrailingBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"sm", "sm%"},       {"O'B", "O'B%"}, {"%son", "%son%"}, {"_", "%%"},
        {"lab_t", "lab%t%"}, {"[b", "%"},     {"ab[c]d", "ab%"}, {"a_[^x]", "a%%"},
    };
    for (const auto& [word, pattern] : cases) EXPECT_EQ(looseNamePattern(word), pattern) << word;
}

}  // namespace
}  // namespace torvane

// Statements read together (Connection::ExecuteTogether) on the embedded
// engine: each part's rows as Execute gives them, in the order asked, a part's
// failure raised once all have ended, and the parts read on this connection
// alone where no other can be opened on its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/database_errors.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

using Rows = std::vector<std::string>;

const char* kTeams = R"(
CREATE TABLE sysdba.team (teamid char(12) NOT NULL PRIMARY KEY, name varchar(32) NULL, size int NULL)
GO
INSERT INTO sysdba.team VALUES ('T1', 'North', 4)
INSERT INTO sysdba.team VALUES ('T2', 'south ', NULL)
INSERT INTO sysdba.team VALUES ('T3', NULL, 9)
INSERT INTO sysdba.team VALUES ('T4', 'NORTH', 2)
GO
)";

// Parts of every kind: texts compared as the server compares them, NULLs,
// a count that takes a moment, no rows, and the same statement twice.
const std::vector<std::string> kParts = {
    "select teamid, name, size from team where name = 'north' order by teamid",
    "with recursive s(i) as (select 1 union all select i + 1 from s where i < 200000) "
    "select count(*), sum(i % 7) from s",
    "select name, count(*) from team group by name order by name",
    "select teamid from team where size > 100",
    "select teamid, name, size from team where name = 'north' order by teamid",
};

std::vector<Rows> partsRows(std::vector<std::unique_ptr<Recordset>> parts) {
    std::vector<Rows> rows;
    for (auto& part : parts) rows.push_back(rowsOf(*part));
    return rows;
}

std::vector<Rows> oneByOne(Connection& conn, const std::vector<std::string>& texts) {
    std::vector<Rows> rows;
    for (const auto& text : texts) {
        auto rs = conn.Execute(text);
        rows.push_back(rowsOf(*rs));
    }
    return rows;
}

TEST(SqliteTogether, EachPartGivesTheRowsExecuteGives) {
    SqliteDatabase db{kTeams};
    Connection& conn = db.connection();
    // The engine reads parts at the same time wherever the machine has two processors.
    EXPECT_GE(conn.concurrentReads(), 1);
    const auto expected = oneByOne(conn, kParts);
    ASSERT_EQ(expected[0], (Rows{"T1|North|4", "T4|NORTH|2"}));
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(partsRows(conn.ExecuteTogether(kParts)), expected) << "round " << round;
    EXPECT_EQ(partsRows(conn.ExecuteTogether({kParts[2]})), (std::vector<Rows>{expected[2]}));
    EXPECT_TRUE(conn.ExecuteTogether({}).empty());
}

TEST(SqliteTogether, APartsFailureIsRaisedAndTheConnectionAnswersAfter) {
    SqliteDatabase db{kTeams};
    Connection& conn = db.connection();
    for (size_t bad = 0; bad < 3; ++bad) {
        std::vector<std::string> parts = {kParts[0], kParts[1], kParts[2]};
        parts[bad] = "select nothing from nowhere";
        EXPECT_EQ(raisedNumber([&] { conn.ExecuteTogether(parts); }), kErrCommandText)
            << "part " << bad;
    }
    EXPECT_EQ(partsRows(conn.ExecuteTogether(kParts)), oneByOne(conn, kParts));
}

TEST(SqliteTogether, APartPastTheTimeLimitRaisesTheTimeOut) {
    SqliteDatabase db{kTeams};
    Connection& conn = db.connection();
    conn.setCommandTimeout(1);
    const std::string endless =
        "with recursive s(i) as (select 1 union all select i + 1 from s) select count(*) from s";
    for (size_t slow : {size_t{0}, size_t{2}}) {
        std::vector<std::string> parts = {kParts[0], kParts[3], kParts[2]};
        parts[slow] = endless;
        EXPECT_EQ(raisedNumber([&] { conn.ExecuteTogether(parts); }), kErrQueryTimeout)
            << "part " << slow;
    }
}

// A file removed while open still answers through its connection, as Execute
// does; no other connection can open it, so the parts are read here.
TEST(SqliteTogether, WithoutTheFileThePartsAreReadOnTheConnection) {
    SqliteDatabase db{kTeams};
    Connection& conn = db.connection();
    const auto expected = oneByOne(conn, kParts);
    std::filesystem::remove(db.path());
    EXPECT_EQ(oneByOne(conn, kParts), expected);
    EXPECT_EQ(partsRows(conn.ExecuteTogether(kParts)), expected);
}

}  // namespace
}  // namespace torvane::testing

/*
 * Exercises buildSqliteDatabaseFromScript with T-SQL scripts: which statements and literals it
 * accepts, how it fails, and that it copes with thousands of inserts. Scripts meant to succeed
 * mostly go through SqliteDatabase, which builds the file and opens it, and their results are
 * compared as row text. Failing scripts are built over an existing file at the same path, which is
 * then opened to show that it still holds its old data.
 */
#include "database/sqlite_script.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "database/database_errors.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

using Rows = std::vector<std::string>;

TEST(SqliteScript, TakesTheDocumentedSubset) {
    SqliteDatabase db(R"(
SET NOCOUNT ON;
USE crm
GO
/* a block comment
   over lines */
CREATE TABLE [sysdba].[plugin] (
  [pluginid] char(12) NOT NULL PRIMARY KEY CLUSTERED,
  seq int IDENTITY(1,1) NOT NULL,
  name nvarchar(max) NULL,
  amount decimal(10, 2) NULL DEFAULT 0,
  createdate datetime NULL
)
CREATE NONCLUSTERED INDEX ix_name ON sysdba.plugin (name)
GO
BEGIN TRANSACTION
insert sysdba.plugin (pluginid, seq, name, amount, createdate) values ('P1', 1, N'Grüße', 1.25, '2004-02-05T14:03:09')
INSERT INTO sysdba.plugin VALUES ('P2', 2, 'it''s -- not a comment', -3, CAST('20040301 08:00' AS datetime)),
                                 ('P3', 3, NULL, NULL, CONVERT(datetime, '2004-12-31', 120));
INSERT INTO sysdba.plugin (pluginid, seq) VALUES ('P4', 4)
COMMIT
go
PRINT 'done'
)");
    // P4 leaves amount out and gets the default 0, while P3's explicit NULL stays NULL. Whole
    // numbers in the decimal column come back as integers, so -3 has no F: prefix.
    EXPECT_EQ(
        db.rows("select pluginid, seq, name, amount, createdate from sysdba.plugin order by seq"),
        (Rows{"P1|1|Grüße|F:1.250000|D:2004-02-05 14:03:09",
              "P2|2|it's -- not a comment|-3|D:2004-03-01 08:00:00",
              "P3|3|NULL|NULL|D:2004-12-31 00:00:00", "P4|4|NULL|0|NULL"}));
    // text columns carry the collation
    EXPECT_EQ(db.rows("select pluginid from plugin where name = 'GRÜSSE' or name = 'grüße  '"),
              Rows{"P1"});
    EXPECT_EQ(db.rows("select pluginid from plugin where pluginid = 'p3 '"), Rows{"P3"});
}

TEST(SqliteScript, FailuresNameTheStatementAndKeepTheOldFile) {
    TempDir dir;
    std::string path = dir.file("db.sqlite");
    buildSqliteDatabaseFromScript("CREATE TABLE t (a int)\nINSERT INTO t VALUES (1)", path);
    // `shown` is text the description must contain, either the start of the failing statement or
    // the refused value. 2003-02-29 is refused because 2003 was no leap year.
    struct Case {
        const char* script;
        const char* shown;
    } cases[] = {
        {"CREATE TABLE t (a int)\nINSERT INTO t VALUES (1, 2)", "INSERT INTO t VALUES (1, 2)"},
        {"CREATE TABLE t (a int)\nUPDATE t SET a = 1", "UPDATE t"},
        {"INSERT INTO nowhere VALUES (1)", "INSERT INTO nowhere"},
        {"CREATE TABLE t (d datetime)\nINSERT INTO t VALUES ('yesterday')", "'yesterday'"},
        {"CREATE TABLE t (a int)\nINSERT INTO t VALUES (getdate())", "getdate()"},
        {"CREATE TABLE t (d datetime)\nINSERT INTO t VALUES ('2003-02-29')", "'2003-02-29'"},
        {"CREATE TABLE t (a int)\nINSERT INTO t VALUES (0x1F)", "0x1F"},
        {"CREATE TABLE t (a int)\nINSERT INTO t VALUES (99999999999999999999)", "9999"},
        {"CREATE TABLE t (d datetime)\nINSERT INTO t VALUES ('2004-02-05 25:00')", "25:00"},
        {"CREATE TABLE t (a int primary key)\nINSERT INTO t VALUES (1), (1)", "VALUES (1), (1)"},
    };
    for (const auto& c : cases) {
        std::string description;
        EXPECT_NE(
            raisedNumber([&] { buildSqliteDatabaseFromScript(c.script, path); }, &description), 0)
            << c.script;
        EXPECT_NE(description.find(c.shown), std::string::npos) << description;
    }
    // The file from before the loop must still open and hold its single row after the failed
    // builds.
    auto conn = createConnection();
    conn->Open(sqliteConnectionString(path));
    EXPECT_EQ(rowsOf(*conn->Execute("select a from t")), Rows{"1"});
    // A failed build must leave no partial or temporary file beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "db.sqlite");
}

TEST(SqliteScript, ManyRowsInOneScript) {
    std::string script =
        "CREATE TABLE sysdba.plugin (pluginid char(12), name varchar(64), n int)\nGO\n";
    for (int i = 0; i < 5000; ++i)
        script += "INSERT INTO sysdba.plugin (pluginid, name, n) VALUES ('P" + std::to_string(i) +
                  "', 'Group " + std::to_string(i % 100) + "', " + std::to_string(i) + ")\n";
    SqliteDatabase db(script);
    // i % 100 gives 100 different names, and the numbers 0 to 4999 add up to 4999 * 5000 / 2 =
    // 12497500, so a lost or repeated row shows.
    EXPECT_EQ(db.rows("select count(*), count(distinct name), sum(n) from plugin"),
              Rows{"5000|100|12497500"});
}

}  // namespace
}  // namespace torvane::testing

/*
 * Builds a small SQLite database from one SQL script for each fixture test and checks through its
 * connection that text, nulls, dates and numbers follow the server's rules. Many tests use
 * db.rows, which gives a row as one string: fields joined by '|', a null as NULL, a date marked
 * "D:". Where the type of a value matters, the Recordset is read with std::get, which throws on
 * another type. Failures go through raisedNumber, which gives the error number, or 0 when nothing
 * was raised, and can hand back the description. The SqliteOpen tests at the end make their own
 * connections and need none of the script's rows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "database/database_errors.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

using Rows = std::vector<std::string>;

// The expected values below are worked out from these six rows, so a row added or changed here
// moves counts in many tests. U1 to U3 are one last name in three spellings, U4 holds a quote, U5
// lacks a first name and U6 lacks both. U1's note has the same characters as its created date but
// sits in a varchar column, which shows whether the type or the look of a value decides.
const char* kPeople = R"(
-- users with names that differ only in case and trailing blanks
CREATE TABLE sysdba.userinfo (userid char(12) NOT NULL PRIMARY KEY, lastname varchar(32) NULL,
                              firstname varchar(32) NULL, created datetime NULL, born date NULL,
                              note varchar(40) NULL, score float NULL, visits int NULL)
GO
INSERT INTO sysdba.userinfo VALUES ('U1', 'Smith', 'Ann', '2004-02-05 14:03:09', '1970-01-02', '2004-02-05 14:03:09', 1.5, 3)
INSERT INTO sysdba.userinfo VALUES ('U2', 'smith ', 'Bob', NULL, NULL, 'plain', NULL, NULL)
INSERT INTO sysdba.userinfo VALUES ('U3', 'SMITH', 'ann  ', '20040301', NULL, NULL, NULL, 7)
INSERT INTO sysdba.userinfo VALUES ('U4', N'O''Brien', 'Pat', CONVERT(datetime, '2005-06-07T08:09:10', 126), NULL, NULL, NULL, NULL)
INSERT INTO sysdba.userinfo VALUES ('U5', 'Adams', NULL, NULL, NULL, NULL, NULL, NULL)
INSERT INTO sysdba.userinfo VALUES ('U6', NULL, NULL, NULL, NULL, NULL, NULL, NULL)
GO
)";

// GoogleTest makes a new fixture object for each test, so a test may close the connection or
// change its timeout without touching the next one.
class SqliteEngine : public ::testing::Test {
  protected:
    SqliteDatabase db{kPeople};
};

TEST_F(SqliteEngine, TablesResolveWithAndWithoutTheSchema) {
    EXPECT_EQ(db.rows("select count(*) from sysdba.userinfo"), Rows{"6"});
    EXPECT_EQ(db.rows("select count(*) from userinfo"), Rows{"6"});
    // The key is stored as 'U1', so this also needs the comparison with 'u1' to ignore case.
    EXPECT_EQ(db.rows("select count(*) from USERINFO ui where ui.userid = 'u1'"), Rows{"1"});
}

TEST_F(SqliteEngine, TextEqualityAndInIgnoreCaseAndTrailingBlanks) {
    EXPECT_EQ(
        db.rows("select userid from sysdba.userinfo where lastname = 'Smith' order by userid"),
        (Rows{"U1", "U2", "U3"}));
    // Both conditions must ignore case and trailing blanks: 'ANN' finds 'Ann' in U1 and 'ann  ' in
    // U3, while U2 drops out as Bob.
    EXPECT_EQ(db.rows("select userid from userinfo where lastname = 'smith ' and firstname = 'ANN' "
                      "order by userid"),
              (Rows{"U1", "U3"}));
    EXPECT_EQ(
        db.rows("select userid from userinfo where lastname in ('SMITH', 'adams') order by 1"),
        (Rows{"U1", "U2", "U3", "U5"}));
    // U6 is missing because its last name is null: the comparison is unknown, and NOT leaves it
    // unknown.
    EXPECT_EQ(db.rows("select userid from userinfo where not lastname = 'smith' order by 1"),
              (Rows{"U4", "U5"}));
    // A comparison of two columns follows the same rules: U2's 'smith ' joins to all three
    // spellings, itself included.
    EXPECT_EQ(db.rows("select a.userid from userinfo a inner join userinfo b on (a.lastname = "
                      "b.lastname) where b.userid = 'U2' order by 1"),
              (Rows{"U1", "U2", "U3"}));
    // Two literals compare the same way.
    EXPECT_EQ(db.rows("select userid from userinfo where ' ' = '' and 'a ' = 'A' and "
                      "not 'a' = 'b' order by 1"),
              (Rows{"U1", "U2", "U3", "U4", "U5", "U6"}));
    // Only trailing blanks are ignored. The leading one in ' x' counts, so neither condition holds
    // and no row comes back.
    EXPECT_EQ(db.rows("select userid from userinfo where 'a' = 'b' or 'x' = ' x'"), Rows{});
}

// Text compares under the server's rules wherever it stands, not only in a
// column: the server answers 1 to each of these.
TEST_F(SqliteEngine, LiteralsCompareAsTheServerComparesText) {
    const char* forms[] = {
        "'a' = 'A '",
        "N'a' = 'A'",
        "('a') = 'A'",
        "'a' < 'B'",
        "'a' IN ('A ')",
        "'a' IN ('x', N'A  ')",
        "'a' NOT IN ('b')",
        "'b' BETWEEN 'A' AND 'C'",
        "'B ' BETWEEN 'b' AND 'b'",
        "CASE 'a' WHEN 'A ' THEN 1 ELSE 0 END = 1",
        "upper('a') = 'a '",
        "(select count(*) from (select 'a' as x) d where d.x = 'A ') = 1",
        "(select count(*) from (select 'a' as x union select 'A ') u) = 1",
        "(select count(*) from (select lastname from userinfo where lastname = 'smith' "
        "union select 'SMITH  ') u) = 1",
        "(select count(*) from userinfo where lastname IN ('SMITH', 'x')) = 3",
        "(select count(*) from userinfo where lastname BETWEEN 'S' AND 'SMITH ') = 3",
        // a collation written in the statement still decides
        "'a' COLLATE BINARY <> 'A'",
    };
    // CASE turns a false and an unknown condition alike into 0, so only a form that is really true
    // passes. The form is printed on failure, since the loop hides which one it was.
    for (const char* form : forms)
        EXPECT_EQ(db.rows(std::string("select case when ") + form + " then 1 else 0 end"),
                  Rows{"1"})
            << form;
    // A string as a column's alias stays a name.
    auto rs = db.connection().Execute("select count(*) as 'n' from userinfo");
    // Finding the field by the name n shows that the quoted alias was not rewritten as a text
    // value.
    EXPECT_EQ(std::get<int64_t>(rs->Fields("n")), 6);
}

TEST_F(SqliteEngine, GroupingDistinctAndCountsTreatEqualTextAsOne) {
    // The groups come in the order null, Adams, O'Brien, Smith, and the three spellings of Smith
    // make one group of 3.
    EXPECT_EQ(db.rows("select count(*) from userinfo group by lastname order by lastname"),
              (Rows{"1", "1", "1", "3"}));
    // COUNT(DISTINCT) skips the null and gives 3, while SELECT DISTINCT keeps it as a row of its
    // own, so the next count is 4.
    EXPECT_EQ(db.rows("select count(distinct lastname) from userinfo"), Rows{"3"});
    EXPECT_EQ(db.rows("select count(*) from (select distinct lastname from userinfo) d"),
              Rows{"4"});
    // 'ADAMS  ' equals the Adams already there, so UNION adds nothing to the three names and the
    // null.
    EXPECT_EQ(
        db.rows("select count(*) from (select lastname from userinfo Union select 'ADAMS  ') u"),
        Rows{"4"});
    // a derived table's columns keep the collation
    EXPECT_EQ(db.rows("select count(*) from (select ui.lastname as lastname from userinfo ui) "
                      "subquery where lastname = 'SMITH'"),
              Rows{"3"});
    // Only the number of rows is checked, not which of the three spellings is shown for the group.
    EXPECT_EQ(
        db.rows("select lastname, count(*) from (select ui.lastname as lastname from userinfo "
                "ui) subquery where lastname like 's%' group by lastname")
            .size(),
        1u);
}

TEST_F(SqliteEngine, OrderingPutsNullsFirstAndIgnoresCase) {
    // The three Smiths tie on lastname, so userid settles their order. Were case or the trailing
    // blank to count, they would not tie.
    EXPECT_EQ(db.rows("select userid from userinfo order by lastname, userid"),
              (Rows{"U6", "U5", "U4", "U1", "U2", "U3"}));
    // Descending order turns the nulls round as well: U6 now comes last.
    EXPECT_EQ(
        db.rows("select userid from userinfo where userid in ('U5','U6') order by lastname desc"),
        (Rows{"U5", "U6"}));
}

TEST_F(SqliteEngine, LikeFollowsTheServer) {
    EXPECT_EQ(db.rows("select userid from userinfo where lastname like 'sm%' order by 1"),
              (Rows{"U1", "U2", "U3"}));
    EXPECT_EQ(db.rows("select userid from userinfo where lastname like 'O''B%'"), Rows{"U4"});
    // U5 comes from the range, as Adams starts with a letter from a to b. U4 comes from the
    // negated range, as Pat starts with none of a to o. U5's null first name matches neither way.
    EXPECT_EQ(db.rows("select userid from userinfo where lastname like '[a-b]%' or firstname like "
                      "'[^a-o]%' order by 1"),
              (Rows{"U4", "U5"}));
    // U3's first name is stored as 'ann  ', so LIKE must overlook trailing blanks in the value
    // although the pattern has no wildcard.
    EXPECT_EQ(db.rows("select userid from userinfo where lastname like 'Smit_' and firstname like "
                      "'ann' order by 1"),
              (Rows{"U1", "U3"}));
    // Even a lone % does not match a null, which leaves five of the six rows.
    EXPECT_EQ(db.rows("select count(*) from userinfo where lastname like '%'"), Rows{"5"});
}

TEST_F(SqliteEngine, DatesComeBackAsDatesAndOtherTextAsText) {
    // U1's created and note hold the same text, yet only the column declared datetime gives a
    // date. A date without a time comes back at midnight, as born does, and the script's
    // '20040301' is read as 1 March 2004.
    EXPECT_EQ(
        db.rows("select created, born, note from userinfo where userid in ('U1','U2','U3','U4') "
                "order by userid"),
        (Rows{"D:2004-02-05 14:03:09|D:1970-01-02 00:00:00|2004-02-05 14:03:09", "NULL|NULL|plain",
              "D:2004-03-01 00:00:00|NULL|NULL", "D:2005-06-07 08:09:10|NULL|NULL"}));
    // expression columns have no declared type: ISO text among them is a date
    EXPECT_EQ(
        db.rows("select case when max(visits) is null then (select u2.created from userinfo u2 "
                "where u2.userid = 'U4') Else (select u2.created from userinfo u2 where "
                "u2.userid = 'U1') end As createDate, 'x' As other from userinfo"),
        (Rows{"D:2004-02-05 14:03:09|x"}));
    EXPECT_EQ(db.rows("select (select u2.created from userinfo u2 where u2.userid = 'U2')"),
              Rows{"NULL"});
    // a text column read through a derived table stays text
    EXPECT_EQ(db.rows("select note from (select note from userinfo where userid = 'U1') d"),
              Rows{"2004-02-05 14:03:09"});
}

TEST_F(SqliteEngine, NumbersKeepTheirKind) {
    // Names find their field whatever their case, and positions count from 0, so Fields(2) is
    // userid.
    auto rs =
        db.connection().Execute("select score, visits, userid from userinfo where userid = 'U1'");
    EXPECT_EQ(std::get<double>(rs->Fields("SCORE")), 1.5);
    EXPECT_EQ(std::get<int64_t>(rs->Fields("Visits")), 3);
    EXPECT_EQ(std::get<std::string>(rs->Fields(2)), "U1");
    EXPECT_EQ(rs->fieldCount(), 3);
}

// The engine's aggregates for counting distinct numbers over many groups.
TEST_F(SqliteEngine, KeyListsHoldEachNumberOnceAndKeyCountMergesThem) {
    // Group 1 repeats a number, group 2 mixes a number with a null, group 4 has only a null, and
    // group 5 has a negative number and one too large for 32 bits. Over all groups the distinct
    // numbers are 1, 3, 7, -2 and 9000000000.
    const std::string keys =
        "with t(g, k) as (values (1, 3), (1, 1), (1, 3), (2, 3), (2, NULL), (3, 7), (4, NULL), "
        "(5, -2), (5, 9000000000)) ";
    // A list takes eight bytes for each number, hence the division. Group 4 gives 0 and not NULL:
    // nulls are left out, and a group with nothing else still has an empty list.
    EXPECT_EQ(db.rows(keys + "select g, length(key_list(k)) / 8 from t group by g order by g"),
              (Rows{"1|2", "2|1", "3|1", "4|0", "5|2"}));
    struct Case {
        const char* groups;
        const char* count;
    };
    // Merging must drop numbers shared between lists: groups 1 and 2 hold {1, 3} and {3}, which
    // makes 2. With g > 5 there is no list at all, and the count is still 0.
    for (const Case& c :
         {Case{"", "5"}, Case{"where g in (1, 2)", "2"}, Case{"where g in (2, 4)", "1"},
          Case{"where g = 4", "0"}, Case{"where g > 5", "0"}, Case{"where g = 5", "2"}}) {
        EXPECT_EQ(db.rows(keys + "select key_count(l) from (select g, key_list(k) as l from t " +
                          c.groups + " group by g) lists"),
                  Rows{c.count})
            << c.groups;
    }
    EXPECT_EQ(db.rows(keys + "select key_count(null) from t"), Rows{"0"});
    // Many numbers in a narrow span, counted one way, and few over a wide
    // one, counted another: the same answer either side of the line, with
    // repeats, negative numbers and the ends of the 64-bit range.
    struct Spread {
        // A query giving the numbers to count; it may draw on s, which holds 1 to 5000.
        const char* values;
        const char* count;
    };
    // The last case counts 1999, not 2000, because both halves hold 1. The lowest 64-bit number is
    // written as a subtraction, since SQLite reads 9223372036854775808 as a floating-point number.
    for (const Spread& c : {
             Spread{"select i % 97 from s", "97"},
             Spread{"select i % 64 - 40 from s where i <= 64", "64"},
             Spread{"select i * 64 from s where i <= 3", "3"},
             Spread{"select i * 64 from s where i <= 2", "2"},
             Spread{"values (-9223372036854775807 - 1), (9223372036854775807), (0), (0)", "3"},
             Spread{"select i - 9223372036854775807 from s where i <= 301", "301"},
             Spread{"select i from s where i <= 1000 union all "
                    "select (i - 1) * 1000003 + 1 from s where i <= 1000",
                    "1999"},
         }) {
        // The grouping decides how the numbers are split: all in one list, spread by remainder, or
        // one list for each distinct number. The count must not depend on it.
        for (const char* lists : {"'all'", "v % 7", "v"})
            EXPECT_EQ(db.rows(std::string("with recursive s(i) as (select 1 union all select i + 1 "
                                          "from s where i < 5000), t(v) as (") +
                              c.values + "), l as (select key_list(v) as k from t group by " +
                              lists + ") select key_count(k) from l"),
                      Rows{c.count})
                << c.values << ", lists by " << lists;
    }
    // Bad arguments raise instead of being skipped: text and fractions for key_list, and for
    // key_count a blob that is not a multiple of eight bytes or a value that is no blob.
    EXPECT_THROW(db.rows("select key_list(lastname) from userinfo"), RaisedError);
    EXPECT_THROW(db.rows("select key_list(score) from userinfo"), RaisedError);
    EXPECT_THROW(db.rows("select key_count(x'0102') from userinfo"), RaisedError);
    EXPECT_THROW(db.rows("select key_count(12) from userinfo"), RaisedError);
}

// Texts and blobs come back as the row holds them, the empty one too.
TEST_F(SqliteEngine, TextsAndBlobsKeepTheirBytes) {
    // An empty text or blob must come back as an empty string and not as a null, on which std::get
    // would throw. char(233) comes back as two bytes of UTF-8, and U2's last name keeps the blank
    // that comparisons ignore.
    auto rs = db.connection().Execute(
        "select '', x'', x'4142', 'caf' || char(233), lastname from userinfo where userid = 'U2'");
    EXPECT_EQ(std::get<std::string>(rs->Fields(0)), "");
    EXPECT_EQ(std::get<std::string>(rs->Fields(1)), "");
    EXPECT_EQ(std::get<std::string>(rs->Fields(2)), "AB");
    EXPECT_EQ(std::get<std::string>(rs->Fields(3)), "caf\xc3\xa9");
    EXPECT_EQ(std::get<std::string>(rs->Fields(4)), "smith ");
}

// Rows handed on one at a time: the same values as Execute's, by name and by
// position, for one statement and for a text of several.
TEST_F(SqliteEngine, EachRowGivesExecutesRowsOneAtATime) {
    // Joins the fields as db.rows does, so that the two results can be compared. Each statement
    // passed in must have userid as its first column, because the handler checks the lookup by
    // name against position 0.
    const auto eachRow = [&](const std::string& sql) {
        Rows rows;
        db.connection().ExecuteEachRow(sql, [&](const Recordset& rs) {
            std::string row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row += (i ? "|" : "") + fieldText(rs.Fields(i));
            EXPECT_EQ(fieldText(rs.Fields("USERID")), fieldText(rs.Fields(0)));
            EXPECT_FALSE(rs.atEOF());
            rows.push_back(row);
        });
        return rows;
    };
    // The third statement has no rows, so the handler must not run. In the last text the second
    // statement has no userid column, so its row must not reach the handler either.
    for (const std::string sql :
         {"select userid, lastname, created, born, note, score, visits from userinfo order by "
          "userid",
          "select userid, lastname from userinfo where lastname = 'SMITH' order by userid desc",
          "select userid from userinfo where 1 = 0",
          "select userid, '' as empty, x'4142' as ab from userinfo order by userid; "
          "select 1 as other"}) {
        EXPECT_EQ(eachRow(sql), db.rows(sql)) << sql;
    }
    // Fixed values, so that the test does not rest only on the two ways of reading agreeing with
    // each other.
    EXPECT_EQ(eachRow("select userid, note from userinfo where userid in ('U1', 'U2') order by "
                      "userid"),
              (Rows{"U1|2004-02-05 14:03:09", "U2|plain"}));
}

// A failure comes from the call, after the rows before it; the connection
// stays usable. A row handler that raises stops the statement.
TEST_F(SqliteEngine, EachRowRaisesAndLeavesTheConnectionUsable) {
    const auto none = [](const Recordset&) {};
    EXPECT_EQ(raisedNumber([&] { db.connection().ExecuteEachRow("select nosuch from x", none); }),
              kErrCommandText);
    long rows = 0;
    // The handler's own exception must reach the caller with its type unchanged. Throwing at the
    // second of six rows leaves the count at 2, which shows that no further row was handed on.
    EXPECT_THROW(db.connection().ExecuteEachRow("select userid from userinfo",
                                                [&](const Recordset&) {
                                                    if (++rows == 2)
                                                        throw std::runtime_error("stop");
                                                }),
                 std::runtime_error);
    EXPECT_EQ(rows, 2);
    db.connection().setCommandTimeout(1);
    rows = 0;
    // The recursion has no end, so only the one-second limit can stop it. Rows handed on before
    // then still count, as the check after it shows.
    EXPECT_EQ(raisedNumber([&] {
                  db.connection().ExecuteEachRow(
                      "with recursive n(i) as (select 1 union all select i + 1 from n) "
                      "select i from n",
                      [&](const Recordset&) { ++rows; });
              }),
              kErrQueryTimeout);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(db.rows("select count(*) from userinfo"), Rows{"6"});
    db.connection().Close();
    EXPECT_NE(raisedNumber([&] { db.connection().ExecuteEachRow("select 1", none); }), 0);
}

TEST_F(SqliteEngine, TheFileIsReadOnly) {
    std::string description;
    // The row count afterwards shows that the refused delete removed nothing.
    EXPECT_NE(
        raisedNumber([&] { db.connection().Execute("delete from sysdba.userinfo"); }, &description),
        0);
    EXPECT_NE(description.find("readonly"), std::string::npos) << description;
    EXPECT_EQ(db.rows("select count(*) from userinfo"), Rows{"6"});
}

TEST_F(SqliteEngine, BadCommandsRaiseWithTheEnginesText) {
    std::string description;
    // An unknown column and an unknown table give the same number; only the description, which
    // carries the engine's text, tells what was wrong.
    EXPECT_EQ(
        raisedNumber([&] { db.connection().Execute("select nosuch from userinfo"); }, &description),
        kErrCommandText);
    EXPECT_NE(description.find("nosuch"), std::string::npos);
    EXPECT_EQ(raisedNumber([&] { db.connection().Execute("select * from nosuchtable"); }),
              kErrCommandText);
}

TEST_F(SqliteEngine, ALongCommandTimesOut) {
    db.connection().setCommandTimeout(1);
    std::string description;
    int32_t number = raisedNumber(
        [&] {
            // The count over an endless recursion never yields a row, so the limit has to take
            // effect while the engine is still working towards its first one.
            db.connection().Execute(
                "with recursive n(i) as (select 1 union all select i + 1 from n) "
                "select count(*) from n");
        },
        &description);
    // The literal pins the value of kErrQueryTimeout, so changing the constant alone fails here.
    EXPECT_EQ(number, static_cast<int32_t>(0x80040E31));
    EXPECT_EQ(number, kErrQueryTimeout);
    // the connection stays usable, and a later command gets its own time
    EXPECT_EQ(db.rows("select count(*) from userinfo"), Rows{"6"});
}

TEST_F(SqliteEngine, TimeoutsRunUpToTheLargestAndZeroMeansNoLimit) {
    // Either large value overflows 32 bits once turned into milliseconds, which could make a limit
    // run out at once. Zero must not be taken as a time already used up.
    for (int32_t seconds : {INT32_MAX, 1073741824, 0}) {
        db.connection().setCommandTimeout(seconds);
        EXPECT_EQ(db.rows("select count(*) from userinfo"), Rows{"6"}) << seconds;
    }
}

TEST_F(SqliteEngine, ConnectionStateFollowsOpenAndClose) {
    Connection& c = db.connection();
    EXPECT_TRUE(c.isOpen());
    // Opening an open connection raises and leaves it open, so the Close after it succeeds. A
    // second Close raises instead of doing nothing.
    EXPECT_EQ(raisedNumber([&] { c.Open(sqliteConnectionString(db.path())); }), kErrObjectOpen);
    c.Close();
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(raisedNumber([&] { c.Close(); }), kErrObjectClosed);
    EXPECT_EQ(raisedNumber([&] { c.Execute("select 1"); }), kErrObjectClosed);
    // The same object can be opened again after Close, and db.rows then works, as it uses this
    // very connection.
    c.Open(sqliteConnectionString(db.path()), "", "", -1);
    EXPECT_EQ(db.rows("select count(*) from userinfo"), Rows{"6"});
}

TEST(SqliteOpen, ANewConnectionIsClosedWithTheDefaultTimeout) {
    auto c = createConnection();
    EXPECT_FALSE(c->isOpen());
    EXPECT_EQ(c->CommandTimeout(), 30);
    c->setCommandTimeout(60);
    EXPECT_EQ(c->CommandTimeout(), 60);
    EXPECT_EQ(raisedNumber([&] { c->setCommandTimeout(-1); }), kErrInvalidArgument);
    // A connection that was never opened answers Close just as one already closed does.
    EXPECT_EQ(raisedNumber([&] { c->Close(); }), kErrObjectClosed);
}

TEST(SqliteOpen, MissingOrForeignFilesFailNamingThePath) {
    TempDir dir;
    std::string missing = dir.file("missing.sqlite");
    std::string text = dir.file("notes.sqlite");
    std::ofstream(text) << "This is not a database file, just some text that is long enough.";
    std::string empty = dir.file("empty.sqlite");
    // The braces matter: with parentheses this would declare a variable named empty instead of
    // creating a file at that path.
    std::ofstream{empty};
    for (const std::string& path : {missing, text, dir.path().string(), empty}) {
        auto c = createConnection();
        std::string description;
        EXPECT_EQ(raisedNumber([&] { c->Open(sqliteConnectionString(path)); }, &description),
                  kErrUnspecified)
            << path;
        EXPECT_NE(description.find(path), std::string::npos) << description;
        EXPECT_EQ(description.find("secret"), std::string::npos) << description;
        EXPECT_FALSE(c->isOpen());
        // SQLite by itself takes a file of no bytes for a new, empty database, so the refusal of
        // the empty file has to come from the connection.
        if (path == text || path == empty) {
            EXPECT_NE(description.find("not a database"), std::string::npos) << description;
        }
    }
    // SQLite's plain open call creates a file that is missing; a failed Open here must leave none
    // behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(SqliteOpen, UnknownProvidersAreRefused) {
    auto c = createConnection();
    // The number differs from the one for a file that cannot be opened, so it is the provider name
    // that is refused and not the path.
    EXPECT_EQ(raisedNumber([&] { c->Open("Provider=Nonsense;Data Source=sqlite:/x"); }),
              kErrProviderNotFound);
}

}  // namespace
}  // namespace torvane::testing

// The command-line builder around buildSqliteDatabaseFromScript.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>

#include "visibility/queries.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

// The shell runs the command, so callers wrap paths in single quotes and may add a redirection of
// their own to the arguments. Error output is thrown away, which leaves the exit status and
// standard output to test.
int run(const std::string& arguments) {
    int status =
        std::system((std::string(TSQL2SQLITE_PATH) + " " + arguments + " 2>/dev/null").c_str());
    // std::system gives a wait status, not the exit code, so it has to be decoded. A converter
    // ended by a signal gives -1, which no test here expects, so a crash can't pass for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tsql2Sqlite, BuildsAFileTheEngineOpens) {
    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its directory is removed.
    TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the converter reads it.
    std::ofstream(dir.file("in.sql")) << "CREATE TABLE sysdba.t (a varchar(5))\nGO\n"
                                         "INSERT INTO sysdba.t VALUES ('x')\nGO\n";
    ASSERT_EQ(run("'" + dir.file("in.sql") + "' '" + dir.file("out.sqlite") + "'"), 0);
    auto conn = createConnection();
    conn->Open(sqliteConnectionString(dir.file("out.sqlite")));
    // 'X ' finds the stored 'x' because letter case and trailing blanks don't count in the
    // comparison; the row still shows the stored spelling.
    EXPECT_EQ(rowsOf(*conn->Execute("select a from sysdba.t where a = 'X '")),
              std::vector<std::string>{"x"});
}

TEST(Tsql2Sqlite, FailsOnBadInputAndUsage) {
    TempDir dir;
    std::ofstream(dir.file("bad.sql")) << "SELECT 1\n";
    // Status 1 means that well-formed arguments led to a failed build, whether the script is
    // refused or can't be found; status 2 is kept for wrong usage.
    EXPECT_EQ(run("'" + dir.file("bad.sql") + "' '" + dir.file("out.sqlite") + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.sqlite")));
    EXPECT_EQ(run("'" + dir.file("missing.sql") + "' '" + dir.file("out.sqlite") + "'"), 1);
    EXPECT_EQ(run(""), 2);
}

// Asked for its usage or its version, the converter says it on standard
// output and succeeds; a wrong argument is refused with status 2.
TEST(Tsql2Sqlite, HelpAndVersionAnswerOnStandardOutputWrongArgumentsExitTwo) {
    TempDir dir;
    struct Case {
        std::string arguments;
        int status;
        std::string out;  // the start of standard output
    };
    // The version is also answered after another argument, as in "a.sql --version". A lone script
    // or a lone --from-sqlite input lacks the output name and is refused.
    for (const Case& c : std::vector<Case>{
             {"--help", 0, "usage: tsql2sqlite SCRIPT... OUT.sqlite\n"},
             {"-h", 0, "usage: tsql2sqlite SCRIPT... OUT.sqlite\n"},
             {"--version", 0, std::string("tsql2sqlite ") + TORVANE_VERSION + "\n"},
             {"a.sql --version", 0, std::string("tsql2sqlite ") + TORVANE_VERSION + "\n"},
             {"", 2, ""},
             {"only.sql", 2, ""},
             {"--from-sqlite in.sqlite", 2, ""},
             {"--bogus a.sql out.sqlite", 2, ""}}) {
        SCOPED_TRACE(c.arguments);
        const std::string out = dir.file("stdout");
        // The shell empties the file before each run, so one name serves all cases without output
        // left from the case before.
        const int status = run(c.arguments + " >'" + out + "'");
        EXPECT_EQ(status, c.status);
        std::ifstream in(out, std::ios::binary);
        const std::string said((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(said.substr(0, c.out.size()), c.out);
        // The comparison above takes only a prefix, and an empty prefix matches anything, so
        // silence needs a check of its own.
        if (c.out.empty()) {
            EXPECT_EQ(said, "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.sqlite")));
}

// A file as another program writes it: text compared byte by byte.
void writeForeignFile(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    // The message was allocated by SQLite and must be freed by it; after a success it is still
    // null, which sqlite3_free accepts.
    sqlite3_free(message);
    sqlite3_close(db);
}

TEST(Tsql2Sqlite, ConvertsAnotherProgramsFileKeepingItsRows) {
    TempDir dir;
    const std::string in = dir.file("export.sqlite");
    // 'Smith ' and 'SMITH' differ in bytes but are equal under the server's rules, and firstname
    // has no declared type: the checks below rest on both.
    writeForeignFile(
        in,
        "CREATE TABLE userinfo (userid TEXT PRIMARY KEY, lastname varchar(32), "
        "firstname, created datetime, visits int NOT NULL DEFAULT 0, UNIQUE (userid, "
        "firstname));"
        "CREATE INDEX userinfo_names ON userinfo (lastname);"
        "CREATE VIEW lastnames AS SELECT lastname FROM userinfo;"
        "INSERT INTO userinfo VALUES ('U1', 'Smith ', 'Ann', '2004-01-02 03:04:05', 3),"
        " ('U2', 'SMITH', 'ann', NULL, 1), ('U3', 'adams', NULL, NULL, 2);");
    auto refused = createConnection();
    EXPECT_NE(raisedNumber([&] { refused->Open(sqliteConnectionString(in)); }), 0);

    const std::string out = dir.file("converted.sqlite");
    ASSERT_EQ(run("--from-sqlite '" + in + "' '" + out + "'"), 0);
    auto conn = createConnection();
    conn->Open(sqliteConnectionString(out));
    using Rows = std::vector<std::string>;
    EXPECT_EQ(rowsOf(*conn->Execute("select userid, lastname, firstname, created, visits from "
                                    "userinfo order by userid")),
              (Rows{"U1|Smith |Ann|D:2004-01-02 03:04:05|3", "U2|SMITH|ann|NULL|1",
                    "U3|adams|NULL|NULL|2"}));
    // U1 and U2 both match, through 'Smith ' and 'SMITH' and through 'Ann' and 'ann', so the
    // untyped column follows the rules as well.
    EXPECT_EQ(rowsOf(*conn->Execute("select count(*) from userinfo where lastname = 'smith' and "
                                    "firstname = 'ANN  '")),
              Rows{"2"});
    // The view came across too, and its three rows hold two names: the Smith spellings count once,
    // adams once.
    EXPECT_EQ(rowsOf(*conn->Execute("select count(distinct lastname) from lastnames")), Rows{"2"});
    // Compared by bytes, capitals would sort first and give U2, U1, U3. Here adams leads, and the
    // two Smiths tie, so userid decides.
    EXPECT_EQ(rowsOf(*conn->Execute("select userid from userinfo order by lastname, userid")),
              (Rows{"U3", "U1", "U2"}));
    // The bracketed underscore is a literal one in the server's LIKE, so names starting with
    // "sqlite_", such as those of automatic indexes, are left out. One of the two counted is
    // userinfo_names.
    EXPECT_EQ(
        rowsOf(*conn->Execute("select count(*) from sysdba.sqlite_master where type = 'index' "
                              "and name not like 'sqlite[_]%'")),
        Rows{"2"});
}

// The CRM tables as a program writes them that declares its text STRING (no
// text affinity): Ann Smith's last name is stored in lower case.
TEST(Tsql2Sqlite, ColumnsOfAnyTypeThatHoldTextGetTheServersRules) {
    TempDir dir;
    const std::string in = dir.file("export.sqlite");
    // No rights are granted, so Ann reaches both groups only as their owner, once through 'u1 '
    // and once through 'U1'. The seq column mixes the number 1 with the text 'first'.
    writeForeignFile(
        in,
        "CREATE TABLE userinfo (userid STRING PRIMARY KEY, username STRING, lastname STRING, "
        "firstname STRING);"
        "CREATE TABLE usersecurity (userid STRING PRIMARY KEY, usercode STRING, type STRING);"
        "CREATE TABLE secrights (accessid STRING, seccodeid STRING);"
        "CREATE TABLE plugin (pluginid STRING PRIMARY KEY, Type INTEGER, family STRING, name "
        "STRING, userid STRING, basedon STRING, createdate STRING, seq NUMERIC);"
        "INSERT INTO userinfo VALUES ('U1', 'asmith', 'smith', 'Ann');"
        "INSERT INTO usersecurity VALUES ('U1', 'ASMITH', 'N');"
        "INSERT INTO plugin VALUES ('P1', 8, 'Account', 'Key accounts', 'u1 ', NULL, NULL, 1),"
        " ('P2', 8, 'Contact', 'friends', 'U1', NULL, NULL, 'first');");
    auto refused = createConnection();
    std::string description;
    EXPECT_NE(raisedNumber([&] { refused->Open(sqliteConnectionString(in)); }, &description), 0);
    // The refusal has to name the option that converts such a file.
    EXPECT_NE(description.find("--from-sqlite"), std::string::npos) << description;

    const std::string out = dir.file("converted.sqlite");
    ASSERT_EQ(run("--from-sqlite '" + in + "' '" + out + "'"), 0);
    auto conn = createConnection();
    conn->Open(sqliteConnectionString(out));
    using Rows = std::vector<std::string>;
    // The creator asmith on the first group shows that owner 'u1 ' joined user 'U1', and "Smith "
    // found the stored 'smith'.
    EXPECT_EQ(rowsOf(*conn->Execute(groupsQuery({"Smith ", "Ann "}, {}))),
              (Rows{"Account|Key accounts|asmith|NULL", "Contact|friends|asmith|NULL"}));
    EXPECT_EQ(rowsOf(*conn->Execute(userCodeQuery({"SMITH ", "ann "}))), Rows{"ASMITH"});
    // The numeric column keeps its numbers and compares its text by the rules too.
    EXPECT_EQ(rowsOf(*conn->Execute("select pluginid from plugin where seq = 1 or seq = 'FIRST '"
                                    " order by pluginid")),
              (Rows{"P1", "P2"}));
}

TEST(Tsql2Sqlite, AConversionThatBreaksAUniqueKeyFailsAndWritesNothing) {
    TempDir dir;
    const std::string in = dir.file("export.sqlite");
    // SQLite accepts both keys while it compares bytes, but 'u1' and 'U1 ' become one key under
    // the server's rules, so the converted table can't hold both rows.
    writeForeignFile(in,
                     "CREATE TABLE userinfo (userid varchar(12) PRIMARY KEY, lastname text);"
                     "INSERT INTO userinfo VALUES ('u1', 'Smith'), ('U1 ', 'Jones');");
    EXPECT_EQ(run("--from-sqlite '" + in + "' '" + dir.file("out.sqlite") + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.sqlite")));
    EXPECT_EQ(
        run("--from-sqlite '" + dir.file("missing.sqlite") + "' '" + dir.file("out.sqlite") + "'"),
        1);
}

}  // namespace
}  // namespace torvane::testing

// The command-line builder around buildSqliteDatabaseFromScript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

int run(const std::string& arguments) {
    int status =
        std::system((std::string(TSQL2SQLITE_PATH) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tsql2Sqlite, BuildsAFileTheEngineOpens) {
    TempDir dir;
    std::ofstream(dir.file("in.sql")) << "CREATE TABLE sysdba.t (a varchar(5))\nGO\n"
                                         "INSERT INTO sysdba.t VALUES ('x')\nGO\n";
    ASSERT_EQ(run("'" + dir.file("in.sql") + "' '" + dir.file("out.sqlite") + "'"), 0);
    auto conn = createConnection();
    conn->Open(sqliteConnectionString(dir.file("out.sqlite")));
    EXPECT_EQ(rowsOf(*conn->Execute("select a from sysdba.t where a = 'X '")),
              std::vector<std::string>{"x"});
}

TEST(Tsql2Sqlite, FailsOnBadInputAndUsage) {
    TempDir dir;
    std::ofstream(dir.file("bad.sql")) << "SELECT 1\n";
    EXPECT_EQ(run("'" + dir.file("bad.sql") + "' '" + dir.file("out.sqlite") + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.sqlite")));
    EXPECT_EQ(run("'" + dir.file("missing.sql") + "' '" + dir.file("out.sqlite") + "'"), 1);
    EXPECT_EQ(run(""), 2);
}

}  // namespace
}  // namespace torvane::testing

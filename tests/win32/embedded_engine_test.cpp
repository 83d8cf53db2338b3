// The database client of the Windows build under Wine: the embedded engine on
// the demo database that this tree's tsql2sqlite.exe built, named as a user
// on Windows names it, and SQL Server through the system's driver manager.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/database_errors.h"
#include "visibility/queries.h"
#include "visibility/user_list.h"

namespace torvane {
namespace {

// The demo database as a Windows path: Wine shows the Linux tree as drive Z.
std::string demoPath() {
    std::string path = "Z:" TORVANE_DEMO_DATABASE;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::unique_ptr<Connection> open(const std::string& dataSource) {
    auto conn = createConnection();
    conn->Open("Provider=sqloledb;Data Source=" + dataSource +
               ";Initial Catalog=;User Id=;Password=");
    return conn;
}

std::string text(const FieldValue& v) {
    return fieldText(v);
}

TEST(EmbeddedEngine, TheUserListIsTheSameInBothDialects) {
    auto conn = open("sqlite:" + demoPath());
    ASSERT_TRUE(conn->isOpen());
    ASSERT_EQ(conn->dialect(), SqlDialect::EmbeddedSqlite);
    auto ownDialect = conn->Execute(userListQuery({}, "", SqlDialect::EmbeddedSqlite));
    auto serverText = conn->Execute(userListQuery({}, "", SqlDialect::TransactSql));
    int rows = 0;
    for (; !ownDialect->atEOF() && !serverText->atEOF(); ++rows) {
        for (const char* f : {"lastname", "firstname", "groupCount"})
            EXPECT_EQ(text(ownDialect->Fields(f)), text(serverText->Fields(f))) << rows;
        ownDialect->MoveNext();
        serverText->MoveNext();
    }
    EXPECT_TRUE(ownDialect->atEOF());
    EXPECT_TRUE(serverText->atEOF());
    EXPECT_GT(rows, 5);
}

// As the window reads it: in parts on threads and connections of their own
// to the file, where the machine has several processors.
TEST(EmbeddedEngine, TheUserListReadInPartsIsTheOneStatementsList) {
    auto conn = open("sqlite:" + demoPath());
    const auto rowsOf = [](Recordset& rs) {
        std::vector<std::string> rows;
        for (; !rs.atEOF(); rs.MoveNext())
            rows.push_back(text(rs.Fields("lastname")) + "|" + text(rs.Fields("firstname")) + "|" +
                           text(rs.Fields("groupCount")));
        return rows;
    };
    for (const char* filter : {"", "a", "o'b"}) {
        auto one = conn->Execute(userListQuery({}, filter, SqlDialect::EmbeddedSqlite));
        const auto expected = rowsOf(*one);
        auto parts = readUserList(*conn, {}, filter);
        EXPECT_EQ(rowsOf(*parts), expected) << filter;
        EXPECT_FALSE(expected.empty()) << filter;
    }
    EXPECT_GE(conn->concurrentReads(), 1);
}

TEST(EmbeddedEngine, TheGroupsOfEverybodyMatchTheirCounts) {
    auto conn = open("sqlite:" + demoPath());
    auto groups = conn->Execute(groupsQuery({}, {}));
    std::map<std::string, int> perFamily;
    for (; !groups->atEOF(); groups->MoveNext()) {
        ++perFamily[text(groups->Fields("FAMILY"))];
    }
    auto counts = conn->Execute(countsQuery({}));
    int families = 0;
    for (; !counts->atEOF(); counts->MoveNext(), ++families)
        EXPECT_EQ(text(counts->Fields(1)), std::to_string(perFamily[text(counts->Fields(0))]))
            << text(counts->Fields(0));
    EXPECT_EQ(families, 3);
}

TEST(EmbeddedEngine, AFileThatIsNoDatabaseIsRefusedWithTheReason) {
    try {
        open("sqlite:Z:" TORVANE_SOURCE_DIR "/README.md");
        FAIL() << "opened";
    } catch (const RaisedError& e) {
        EXPECT_NE(e.description().find("not a database"), std::string::npos) << e.description();
    }
}

// Wine's driver manager cannot connect at all: what is proven here is that
// the failure arrives as the client's error with a description to show.
TEST(SqlServer, AFailedConnectionIsARaisedErrorWithADescription) {
    try {
        open("db.example.invalid,1433");
        FAIL() << "connected";
    } catch (const RaisedError& e) {
        EXPECT_FALSE(e.description().empty());
    }
}

}  // namespace
}  // namespace torvane

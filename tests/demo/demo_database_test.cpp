// The demo database: its script is what the generator writes for the demo
// parameters, it builds for the embedded engine, and the tool's queries give a
// believable picture on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/sqlite_script.h"
#include "demo/crm_schema.h"
#include "visibility/queries.h"
#include "visibility/user_list.h"

namespace torvane {
namespace {

// Reads in binary mode, so the bytes arrive unchanged for an exact comparison. A file that cannot
// be opened gives an empty string, which is why the callers assert that the text is not empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the command through the shell and collects its standard output. The unique_ptr calls pclose
// on each way out, and a failed popen gives an empty string.
std::string commandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

TEST(DemoScript, IsTheGeneratorsOutputForTheDemoParameters) {
    const auto committed = readFile(TORVANE_DEMO_SQL);
    ASSERT_FALSE(committed.empty());
    // The single quotes keep a generator path with blanks as one shell word. Comparing inside
    // EXPECT_TRUE means that a mismatch prints the message and not two whole scripts.
    EXPECT_TRUE(commandOutput(std::string("'") + TORVANE_DEMO_GENERATOR + "'") == committed)
        << "demo/demo.sql is out of date: regenerate it with demo_generator";
}

TEST(DemoScript, SameSeedSameScriptOtherSeedOtherScript) {
    const std::string gen = std::string("'") + TORVANE_DEMO_GENERATOR + "'";
    const auto a = commandOutput(gen + " --users 30 --groups 50 --grants 20 --seed 7");
    EXPECT_EQ(a, commandOutput(gen + " --users 30 --groups 50 --grants 20 --seed 7"));
    // This also catches a generator that prints nothing: three empty outputs would pass the
    // equality above but fail here.
    EXPECT_NE(a, commandOutput(gen + " --users 30 --groups 50 --grants 20 --seed 8"));
}

// Builds the database once for the whole suite and shares one connection among the tests, which
// only run queries on it. The members are static because GoogleTest creates a new fixture object
// for each test.
class DemoDatabase : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* base = std::getenv("TMPDIR");
        std::string dir = std::string(base && *base ? base : "/tmp") + "/torvane-demo-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and dir
        // holds the real path afterwards. dir_ is set straight after, so TearDownTestSuite can
        // remove the folder even if a later step fails.
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = new std::string(dir);
        const auto script = readFile(TORVANE_DEMO_SQL);
        ASSERT_FALSE(script.empty()) << TORVANE_DEMO_SQL;
        buildSqliteDatabaseFromScript(std::string(crmSchema()) + script, dir + "/demo.sqlite");
        conn_ = createConnection().release();
        conn_->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + dir + "/demo.sqlite");
    }
    static void TearDownTestSuite() {
        // The connection goes before the folder that holds its database file. The error_code
        // overload keeps a failed removal from throwing.
        delete conn_;
        std::error_code ignored;
        if (dir_) std::filesystem::remove_all(*dir_, ignored);
        delete dir_;
    }

    // Returns the formatted list entries in the order of the query's rows.
    static std::vector<std::string> entries(const UserTypeBoxes& boxes, const std::string& filter) {
        std::vector<std::string> list;
        auto rs = conn_->Execute(userListQuery(boxes, filter));
        while (!rs->atEOF()) {
            list.push_back(userListEntry(rs->Fields("lastname"), rs->Fields("firstname"),
                                         rs->Fields("groupCount")));
            rs->MoveNext();
        }
        return list;
    }

    static bool hasEntryStartingWith(const std::vector<std::string>& list, const std::string& s) {
        // rfind with position 0 can only match at the very start, so this is a prefix test.
        // Callers stop at " : (" and leave the group count open.
        return std::any_of(list.begin(), list.end(),
                           [&](const std::string& e) { return e.rfind(s, 0) == 0; });
    }

    static std::string* dir_;
    static Connection* conn_;
};

std::string* DemoDatabase::dir_ = nullptr;
Connection* DemoDatabase::conn_ = nullptr;

TEST_F(DemoDatabase, UserListShowsAboutTwoHundredUsersWithTheAwkwardNames) {
    const auto list = entries({}, "");
    // 220 users, some sharing a name, one without a usersecurity row.
    EXPECT_GE(list.size(), 180u);
    EXPECT_LE(list.size(), 220u);
    // The expected starts fit last name, blank, first name, then " : (": in " Ann : (" nothing
    // stands before the blank, in "Smith  : (" nothing after it.
    for (const char* start :
         {"  : (", " Ann : (", "Smith  : (", "O'Brien Patrick : (", "Van Dyke Ann : (",
          "De Souza Maria : (", "Brown Tom : (", "M\xC3\xBCller J\xC3\xBCrgen : ("}) {
        EXPECT_TRUE(hasEntryStartingWith(list, start)) << start;
    }
    EXPECT_FALSE(hasEntryStartingWith(list, "Keller Nina : ("));
    // Seven cleared boxes select nobody, whereas the default {} above lists the users.
    EXPECT_TRUE(entries({false, false, false, false, false, false, false}, "").empty());
    // The apostrophe must reach the query as text and not end a literal; case is ignored, too.
    EXPECT_EQ(entries({}, "o'b").size(), 1u);
    const auto van = entries({}, "van");
    EXPECT_TRUE(hasEntryStartingWith(van, "Van Dyke Ann : (")) << van.size();
    EXPECT_TRUE(hasEntryStartingWith(van, "van der Berg Pieter : (")) << van.size();
    EXPECT_TRUE(entries({}, "van dyke").empty());  // "dyke" begins neither name
}

TEST_F(DemoDatabase, EveryTypeBoxFindsUsers) {
    for (int box = 0; box < 7; ++box) {
        // Sets one box at a time. The boxes are passed by position, so a change to the fields of
        // UserTypeBoxes needs the same change here.
        bool b[7] = {};
        b[box] = true;
        const UserTypeBoxes boxes{b[0], b[1], b[2], b[3], b[4], b[5], b[6]};
        EXPECT_FALSE(entries(boxes, "").empty()) << "box " << box;
    }
}

TEST_F(DemoDatabase, GroupViewOfAUserHasAllThreeFamilies) {
    // The counts query must give one row for each family, hence three rows. The names are passed
    // with a trailing blank and must still find the user.
    auto rs = conn_->Execute(countsQuery({"Brown ", "Tom "}));
    int families = 0;
    while (!rs->atEOF()) {
        ++families;
        rs->MoveNext();
    }
    EXPECT_EQ(families, 3);
    auto groups = conn_->Execute(groupsQuery({"Brown ", "Tom "}, {}));
    int rows = 0;
    while (!groups->atEOF()) {
        ++rows;
        groups->MoveNext();
    }
    EXPECT_GE(rows, 10);
    // A name with an apostrophe must give a valid query here as well, and at least one row.
    auto code = conn_->Execute(userCodeQuery({"O'Brien ", "Patrick "}));
    ASSERT_FALSE(code->atEOF());
}

}  // namespace
}  // namespace torvane

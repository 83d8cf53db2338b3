// Snapshots as an administrator makes and reads them with the real program:
// a group named NULL beside one named '' is one group that --all writes once
// and --diff reads back; an --expand snapshot says its form, so that it reads
// in that form against a database that has since gained an everyone group;
// each snapshot is read once, so a pipe, a FIFO and standard input serve as a
// file does; bytes that are not UTF-8 come out as U+FFFD in every CSV and
// JSON answer; --top's limit is named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "database/sqlite_script.h"
#include "demo/crm_schema.h"
#include "tests/settings/registry_home.h"
#include "tests/access/program_run.h"
#include "tests/visibility/fixture_db.h"
#include "text/unicode.h"

namespace torvane {
namespace {

using testing::readTextFile;
using testing::TempDir;

// A user, a code granted to the user, and two Contact groups: P1 named NULL
// owned by the code, P2 named '' owned by the user.
constexpr const char* kTwinNames = R"(
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('U1', 'asmith', 'Smith', 'Ann')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES ('U1', 'ASMITH', 'N')
GO
INSERT INTO sysdba.seccodes (seccodeid, seccodetype, seccodedesc) VALUES ('T1', 'G', 'Team one')
GO
INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES ('U1', 'T1')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('P1', 8, 'Contact', NULL, 'T1'), ('P2', 8, 'Contact', '', 'U1')
GO
)";

// Every user's groups of both kinds of empty name.
constexpr const char* kEveryoneTwins = R"(
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('P3', 8, 'Account', NULL, 'SYST00000001'), ('P4', 8, 'Account', '', 'SYST00000001')
GO
)";

// Later: a user who sees only a new everyone group.
constexpr const char* kLater = R"(
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('U2', 'bjones', 'Jones', 'Bob')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES ('U2', 'BJONES', 'N')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('P9', 8, 'Contact', 'News', 'SYST00000001')
GO
)";

// A last name and group names of bytes that are not UTF-8, as a SQLite file
// written by another program may hold them: K\xFF and K\xFE both read K
// U+FFFD, one group.
constexpr const char* kNotUtf8 =
    "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES\n"
    "  ('U3', 'bad', 'Bad\xFF\xFEUtf', 'Bo')\n"
    "GO\n"
    "INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES ('U3', 'BADU', 'N')\n"
    "GO\n"
    "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES\n"
    "  ('P5', 8, 'Account', 'K\xFF', 'U3'), ('P6', 8, 'Account', 'K\xC4\x80', 'U3'),\n"
    "  ('P7', 8, 'Account', 'K\xFE', 'U3'), ('P8', 8, 'Contact', 'Bad\xFF list', 'T1')\n"
    "GO\n";

constexpr const char* kFixed = "Bad\xEF\xBF\xBD\xEF\xBF\xBDUtf";

using Outcome = testing::ProgramOutcome;

using testing::shellQuoted;

class SnapshotCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing::useFreshRegistryHome();
        dir_ = new TempDir;
        const std::string schema = std::string(crmSchema()) + "\n";
        const auto build = [&](const char* name, const std::string& rows) {
            const std::string path = dir_->path() + "/" + name + ".sqlite";
            buildSqliteDatabaseFromScript(schema + rows, path);
            return new std::string(path);
        };
        twins_ = build("twins", kTwinNames);
        everyoneTwins_ = build("everyone-twins", std::string(kTwinNames) + kEveryoneTwins);
        later_ = build("later", std::string(kTwinNames) + kLater);
        notUtf8_ = build("not-utf8", std::string(kTwinNames) + kLater + kNotUtf8);
    }
    static void TearDownTestSuite() {
        for (auto* p : {twins_, everyoneTwins_, later_, notUtf8_}) delete p;
        delete dir_;
    }
    void SetUp() override { testing::deleteSettings(); }

    // `shell` runs under bash with $A the program; the answer is its output.
    static Outcome shell(const std::string& script) {
        const std::string command = "cd " + shellQuoted(dir_->path()) +
                                    " && A=" + shellQuoted(TORVANE_ACCESS_PATH) + " bash -c " +
                                    shellQuoted(script);
        return testing::runCommand(command, dir_->path());
    }
    static Outcome run(const std::vector<std::string>& args) {
        std::string script = "exec \"$A\"";
        for (const auto& a : args) script += " " + shellQuoted(a);
        return shell(script);
    }
    static Outcome on(const std::string& db, std::vector<std::string> args) {
        args.insert(args.end(), {"--server", "sqlite:" + db});
        return run(args);
    }
    static std::string save(const std::string& name, const std::string& text) {
        const std::string path = dir_->path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // --all's CSV of `db`, saved as `name`.
    static std::string snapshot(const std::string& db, const std::string& name, bool expand) {
        std::vector<std::string> args{"--all", "--format", "csv"};
        if (expand) args.push_back("--expand");
        const Outcome all = on(db, args);
        EXPECT_EQ(all.status, 0) << all.err;
        return save(name, all.out);
    }

    static TempDir* dir_;
    static std::string *twins_, *everyoneTwins_, *later_, *notUtf8_;
};

TempDir* SnapshotCommand::dir_ = nullptr;
std::string* SnapshotCommand::twins_ = nullptr;
std::string* SnapshotCommand::everyoneTwins_ = nullptr;
std::string* SnapshotCommand::later_ = nullptr;
std::string* SnapshotCommand::notUtf8_ = nullptr;

constexpr int kChanges = 5, kBadSnapshot = 4, kUsage = 2;
constexpr const char* kHeader =
    "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name\r\n";
constexpr const char* kExpandedHeader =
    "lastname,firstname,usercode,type,userid,family,name,route_expanded,via_id,via_name\r\n";

TEST_F(SnapshotCommand, ANullAndAnEmptyNameAreOneGroup) {
    const Outcome all = on(*twins_, {"--all", "--format", "csv"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, std::string(kHeader) +
                           "Smith,Ann,ASMITH,N,U1,Contact,,own,U1,asmith\r\n"
                           "Smith,Ann,ASMITH,N,U1,Contact,,team,T1,Team one\r\n");
    const Outcome both = on(*everyoneTwins_, {"--all", "--format", "csv"});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, std::string(kHeader) +
                            ",,,,,Account,,everyone,SYST00000001,\r\n"
                            "Smith,Ann,ASMITH,N,U1,Contact,,own,U1,asmith\r\n"
                            "Smith,Ann,ASMITH,N,U1,Contact,,team,T1,Team one\r\n");
    for (const std::string* db : {twins_, everyoneTwins_}) {
        for (const bool expand : {false, true}) {
            const std::string a = snapshot(*db, "a.csv", expand);
            const Outcome same = run({"--diff", a, a});
            EXPECT_EQ(same.status, 0) << *db << " " << expand << ": " << same.err;
            const Outcome now = on(*db, {"--diff", a});
            EXPECT_EQ(now.status, 0) << *db << " " << expand << ": " << now.err << now.out;
        }
    }
    const Outcome expanded = on(*everyoneTwins_, {"--all", "--format", "csv", "--expand"});
    EXPECT_EQ(expanded.out, std::string(kExpandedHeader) +
                                "Smith,Ann,ASMITH,N,U1,Account,,everyone,SYST00000001,"
                                "SYST00000001\r\n"
                                "Smith,Ann,ASMITH,N,U1,Contact,,own,U1,asmith\r\n"
                                "Smith,Ann,ASMITH,N,U1,Contact,,team,T1,Team one\r\n");
    // The one group's routes, asked for by its name.
    const Outcome group = on(*twins_, {"--group", "Contact/", "--format", "csv"});
    EXPECT_EQ(group.out, std::string(kHeader) +
                             "Smith,Ann,ASMITH,N,U1,Contact,,own,U1,asmith\r\n"
                             "Smith,Ann,ASMITH,N,U1,Contact,,team,T1,Team one\r\n");
}

TEST_F(SnapshotCommand, AnExpandedSnapshotReadsInItsFormAgainstANewEveryoneGroup) {
    // Of a database without everyone groups: only the header tells the forms apart.
    const std::string expanded = snapshot(*twins_, "expanded.csv", true);
    const std::string plain = snapshot(*twins_, "plain.csv", false);
    ASSERT_EQ(readTextFile(expanded).substr(0, std::string(kExpandedHeader).size()),
              kExpandedHeader);
    ASSERT_EQ(readTextFile(plain).substr(std::string(kHeader).size()),
              readTextFile(expanded).substr(std::string(kExpandedHeader).size()));

    // Bob, who sees only the new everyone group, is a user the --expand form lists.
    const Outcome fromExpanded = on(*later_, {"--diff", expanded});
    EXPECT_EQ(fromExpanded.status, kChanges) << fromExpanded.err;
    EXPECT_EQ(fromExpanded.out,
              "Changes from " + expanded +
                  " to the database: 2\n"
                  "  every user's groups gained: 1\n"
                  "  every user's groups lost: 0\n"
                  "  users added: 1\n"
                  "  users removed: 0\n"
                  "  types changed: 0\n"
                  "  routes gained: 0\n"
                  "  routes lost: 0\n"
                  "gained: every user sees Contact/News through everyone (SYST00000001)\n"
                  "added: user Jones Bob (BJONES), id U2, type N\n");
    // The form without --expand lists no user who sees only everyone's groups.
    const Outcome fromPlain = on(*later_, {"--diff", plain});
    EXPECT_EQ(fromPlain.status, kChanges) << fromPlain.err;
    EXPECT_NE(fromPlain.out.find("  users added: 0\n"), std::string::npos) << fromPlain.out;
    // A file of today's header reads as before: in the form without --expand.
    const std::string unmarked =
        save("unmarked.csv",
             kHeader + readTextFile(expanded).substr(std::string(kExpandedHeader).size()));
    const Outcome fromUnmarked = on(*later_, {"--diff", unmarked});
    EXPECT_EQ(fromUnmarked.status, kChanges);
    EXPECT_EQ(fromUnmarked.out.substr(fromUnmarked.out.find('\n')),
              fromPlain.out.substr(fromPlain.out.find('\n')));

    // Against a file of the other form.
    const std::string laterPlain = snapshot(*later_, "later-plain.csv", false);
    const Outcome mixed = run({"--diff", expanded, laterPlain});
    EXPECT_EQ(mixed.status, kBadSnapshot);
    EXPECT_EQ(mixed.err, "torvane-access: " + expanded + " is written with --expand and " +
                             laterPlain + " without it: compare two snapshots of one form\n");
    EXPECT_EQ(mixed.out, "");
    const std::string laterExpanded = snapshot(*later_, "later-expanded.csv", true);
    const Outcome files = run({"--diff", expanded, laterExpanded});
    EXPECT_EQ(files.status, kChanges) << files.err;
    EXPECT_NE(files.out.find("added: user Jones Bob (BJONES), id U2, type N\n"), std::string::npos)
        << files.out;
}

// Each snapshot is read from its start to its end once: a pipe, a FIFO and
// standard input give the same answer as the file.
TEST_F(SnapshotCommand, ASnapshotComesThroughAPipeAFifoAndStandardInput) {
    for (const bool expand : {true, false}) {
        const std::string name = expand ? "pipe-expanded.csv" : "pipe-plain.csv";
        const std::string csv = snapshot(*later_, name, expand);
        const std::string f = shellQuoted(csv), db = shellQuoted("sqlite:" + *later_);
        const std::vector<std::string> scripts{
            "timeout 60 \"$A\" --diff <(cat " + f + ") " + f,
            "timeout 60 \"$A\" --diff " + f + " <(cat " + f + ")",
            "timeout 60 \"$A\" --diff /dev/stdin " + f + " <" + f,
            "rm -f fifo && mkfifo fifo && { cat " + f +
                " >fifo & } && timeout 60 \"$A\" --diff "
                "fifo " +
                f,
            "timeout 60 \"$A\" --diff <(cat " + f + ") --server " + db,
            "timeout 60 \"$A\" --diff /dev/stdin --server " + db + " <" + f,
        };
        for (const auto& script : scripts) {
            const Outcome r = shell(script);
            EXPECT_EQ(r.status, 0) << script << ": " << r.err;
            EXPECT_NE(r.out.find(": none\n"), std::string::npos) << script << ": " << r.out;
        }
        // A change is seen through the pipe too.
        const std::string before = shellQuoted(snapshot(*twins_, "before-" + name, expand));
        const Outcome changed = shell("timeout 60 \"$A\" --diff <(cat " + before + ") " + f);
        EXPECT_EQ(changed.status, kChanges) << changed.err;
        EXPECT_NE(changed.out.find("every user's groups gained: 1\n"), std::string::npos)
            << changed.out;
    }
}

// Bytes that are not UTF-8, from the database or from a snapshot, are U+FFFD
// in every CSV and JSON answer; the keys they are in still match and sort.
TEST_F(SnapshotCommand, EveryCsvAndJsonAnswerIsUtf8) {
    const std::string before = snapshot(*later_, "before.csv", false);
    const std::string handWritten =
        save("hand.csv", std::string(kHeader) +
                             "Bad\xFF\xFEUtf,Bo,BADU,N,U3,Account,Z\xFF,own,U3,b\xE2\x82\r\n");
    const std::vector<std::vector<std::string>> questions{
        {"--all", "--format", "json"},
        {"--all", "--format", "csv"},
        {"--all", "--format", "csv", "--expand"},
        {"--user", "BADU", "--format", "json"},
        {"--group", "Account/K\xEF\xBF\xBD", "--format", "csv"},
        {"--diff", before, "--format", "json"},
        {"--diff", before, "--format", "csv"},
        {"--review", "--format", "json"},
        {"--review", "--format", "csv"},
        {"--user", "BADU", "--group", "Contact/News", "--format", "json"},
        {"--user", "BADU", "--group", "Contact/Bad\xEF\xBF\xBD list", "--format", "json"},
    };
    for (const auto& q : questions) {
        const Outcome r = on(*notUtf8_, q);
        std::string asked;
        for (const auto& a : q) asked += a + " ";
        EXPECT_TRUE(r.status == 0 || r.status == kChanges || r.status == 6)
            << asked << r.status << " " << r.err;
        EXPECT_TRUE(text::isWellFormedUtf8(r.out)) << asked << r.out;
        EXPECT_EQ(r.out.find("\xFF"), std::string::npos) << asked;
    }
    const auto has = [](const Outcome& r, const std::string& text) {
        return r.out.find(text) != std::string::npos;
    };
    const Outcome json = on(*notUtf8_, {"--all", "--format", "json"});
    EXPECT_TRUE(has(json, "\"lastname\":\"" + std::string(kFixed) + "\"")) << json.out;
    // K\xFF and K\xFE are one group, after K U+0100.
    const Outcome csv = on(*notUtf8_, {"--user", "BADU", "--format", "csv"});
    EXPECT_EQ(csv.out, std::string(kHeader) + kFixed +
                           ",Bo,BADU,N,U3,Account,K\xC4\x80,own,U3,bad\r\n" + kFixed +
                           ",Bo,BADU,N,U3,Account,K\xEF\xBF\xBD,own,U3,bad\r\n" + kFixed +
                           ",Bo,BADU,N,U3,Contact,News,everyone,SYST00000001,"
                           "SYST00000001\r\n");
    const Outcome diff = on(*notUtf8_, {"--diff", before, "--format", "json"});
    EXPECT_EQ(diff.status, kChanges) << diff.err;
    EXPECT_TRUE(has(diff, "\"change\":\"user_added\"")) << diff.out;
    EXPECT_TRUE(has(diff, std::string(kFixed))) << diff.out;
    const Outcome review = on(*notUtf8_, {"--review", "--format", "json"});
    EXPECT_TRUE(has(review, "Bad\xEF\xBF\xBD list")) << review.out;

    // A snapshot of it reads back and matches the database it came from.
    for (const bool expand : {false, true}) {
        const std::string a = snapshot(*notUtf8_, "bad.csv", expand);
        EXPECT_EQ(run({"--diff", a, a}).status, 0);
        const Outcome now = on(*notUtf8_, {"--diff", a});
        EXPECT_EQ(now.status, 0) << now.err << now.out;
    }
    // A snapshot that holds such bytes itself.
    const std::string a = snapshot(*notUtf8_, "bad.csv", false);
    for (const char* format : {"json", "csv"}) {
        const Outcome r = run({"--diff", handWritten, a, "--format", format});
        EXPECT_EQ(r.status, kChanges) << r.err;
        EXPECT_TRUE(text::isWellFormedUtf8(r.out)) << r.out;
        EXPECT_TRUE(has(r, "b\xEF\xBF\xBD\xEF\xBF\xBD")) << r.out;
    }
}

TEST_F(SnapshotCommand, TopNamesItsLimit) {
    for (const char* top : {"0", "1000001", "x"}) {
        const Outcome r = on(*twins_, {"--review", "--top", top});
        EXPECT_EQ(r.status, kUsage);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                  "torvane-access: --top takes a whole number from 1 to 1000000.\n");
    }
    EXPECT_EQ(on(*twins_, {"--review", "--top", "1000000"}).status, 0);
}

}  // namespace
}  // namespace torvane

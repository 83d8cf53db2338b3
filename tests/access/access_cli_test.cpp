// torvane-access run as users run it: the real program as a process, on a
// fixture database, over a private settings store. The answers were worked out
// by hand from the fixture (tests/visibility/fixture.sql with the rows below).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/sqlite_script.h"
#include "demo/crm_schema.h"
#include "settings/config.h"
#include "tests/access/program_run.h"
#include "tests/visibility/fixture_db.h"
#include "tests/settings/registry_home.h"

namespace torvane {
namespace {

using testing::readTextFile;
using testing::TempDir;

// Texts a CSV writer has to quote, and a user without a usersecurity row.
constexpr const char* kAwkwardRows = R"(
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('U6UJ9A000099', 'quote', 'Comma, "Q"', 'Line
Break')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('PG0000000099', 8, 'Account', 'Deals, "big" ones', 'U6UJ9A000099')
GO
)";

using Outcome = testing::ProgramOutcome;

using testing::shellQuoted;

// The directory and the database are made once for the whole suite and shared through static
// pointers, so a test may only read the database. What is made afresh for each test is the stored
// settings, which SetUp deletes. A test asks through onFixture when the fixture database should
// answer, and through run when the server is missing, different or taken from the settings.
class AccessCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing::useFreshRegistryHome();
        dir_ = new TempDir;
        database_ = new std::string(dir_->path() + "/fixture.sqlite");
        // The three parts run in this order because the inserts need the tables that the schema
        // creates. The added line break keeps the last line of the schema from running into the
        // first line of the fixture, where a separator such as GO has to stand alone.
        buildSqliteDatabaseFromScript(
            std::string(crmSchema()) + "\n" +
                readTextFile(std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/fixture.sql") +
                kAwkwardRows,
            *database_);
    }
    static void TearDownTestSuite() {
        delete database_;
        delete dir_;
    }
    // Settings stored by one test would otherwise answer for the next. The case in which no
    // connection settings are stored depends on this.
    void SetUp() override { testing::deleteSettings(); }

    // Runs the program with `input` as its standard input, passed through a file. The default is
    // an empty file, so a program that unexpectedly asks for something meets the end of its input
    // instead of waiting for a keyboard.
    static Outcome run(const std::vector<std::string>& args, const std::string& input = {}) {
        const std::string in = dir_->path() + "/in";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the command starts.
        std::ofstream(in, std::ios::binary) << input;
        std::string command = shellQuoted(TORVANE_ACCESS_PATH);
        // Each argument is quoted separately, so blanks, commas and double quotes inside a user or
        // group name reach the program as one argument.
        for (const auto& a : args) command += " " + shellQuoted(a);
        return testing::runCommand(command, dir_->path(), in);
    }
    // Takes the arguments by value because it appends to them. The server option comes last, so
    // the caller's list must not end in an option that still waits for its value.
    static Outcome onFixture(std::vector<std::string> args) {
        args.insert(args.end(), {"--server", "sqlite:" + *database_});
        return run(args);
    }

    static TempDir* dir_;
    static std::string* database_;
};

TempDir* AccessCommand::dir_ = nullptr;
std::string* AccessCommand::database_ = nullptr;

// Records of CSV end with CR LF; a line break inside a field is LF alone.
int records(const std::string& csv) {
    // Counts the CR LF pairs, the header's included, which is why callers expect 1 + n.
    // "h\r\na\r\n" gives 2, and a last record without its line end is not counted. Moving on by
    // one character after a hit is enough, since the next search then starts at the LF.
    int n = 0;
    for (size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; ++at) ++n;
    return n;
}

// The complete output is compared in each form, so the order of the rows, the line ends and the
// absence of additional lines are tested along with the routes. Rows are ordered by family and
// then by group name.
TEST_F(AccessCommand, AUsersGroupsInTheThreeForms) {
    const Outcome text = onFixture({"--user", "Smith Ann"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out,
              "Smith Ann (ASMITH) sees Account/East Accounts through team Sales East "
              "(F6UJ9A000001)\n"
              "Smith Ann (ASMITH) sees Account/Key Accounts through own\n"
              "Smith Ann (ASMITH) sees Contact/All Contacts through everyone\n"
              "Smith Ann (ASMITH) sees Contact/East Contacts through team Sales East "
              "(F6UJ9A000001)\n"
              "Smith Ann (ASMITH) sees Opportunity/Big Deals through team Sales East "
              "(F6UJ9A000001)\n"
              "Smith Ann (ASMITH) sees Opportunity/Open Opportunities through everyone\n");

    // By usercode, in any letter case, as the server compares.
    const Outcome csv = onFixture({"--user", "asmith", "--format", "csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    // The answer shows the usercode as stored, ASMITH, though the question had asmith. On the own
    // route the via fields hold the user's own id and username. On the everyone route via_name
    // repeats the id SYST00000001.
    EXPECT_EQ(csv.out,
              "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name\r\n"
              "Smith,Ann,ASMITH,N,U6UJ9A000001,Account,East Accounts,team,F6UJ9A000001,Sales "
              "East\r\n"
              "Smith,Ann,ASMITH,N,U6UJ9A000001,Account,Key Accounts,own,U6UJ9A000001,asmith\r\n"
              "Smith,Ann,ASMITH,N,U6UJ9A000001,Contact,All Contacts,everyone,SYST00000001,"
              "SYST00000001\r\n"
              "Smith,Ann,ASMITH,N,U6UJ9A000001,Contact,East Contacts,team,F6UJ9A000001,Sales "
              "East\r\n"
              "Smith,Ann,ASMITH,N,U6UJ9A000001,Opportunity,Big Deals,team,F6UJ9A000001,Sales "
              "East\r\n"
              "Smith,Ann,ASMITH,N,U6UJ9A000001,Opportunity,Open Opportunities,everyone,"
              "SYST00000001,SYST00000001\r\n");

    const Outcome json = onFixture({"--user", "Jackson Peter", "--format", "json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const std::string jackson =
        R"({"every_user":false,"lastname":"Jackson","firstname":"Peter","usercode":"PJACKSON",)"
        R"("type":"N","userid":"U6UJ9A000014",)";
    // One object stands on each line, and each repeats the user's fields. Big Deals appears twice
    // because the user reaches it by two routes, own and team: a record stands for a route, not
    // for a group. The team U6UJ9A000010 shows its id as its name too.
    EXPECT_EQ(json.out, "[\n" + jackson +
                            R"("family":"Contact","name":"All Contacts","route":"everyone",)"
                            R"("via_id":"SYST00000001","via_name":"SYST00000001"},)"
                            "\n" +
                            jackson +
                            R"("family":"Contact","name":"Hot Leads","route":"team",)"
                            R"("via_id":"U6UJ9A000010","via_name":"U6UJ9A000010"},)"
                            "\n" +
                            jackson +
                            R"("family":"Opportunity","name":"Big Deals","route":"own",)"
                            R"("via_id":"U6UJ9A000014","via_name":"pjackson"},)"
                            "\n" +
                            jackson +
                            R"("family":"Opportunity","name":"Big Deals","route":"team",)"
                            R"("via_id":"U6UJ9A000010","via_name":"U6UJ9A000010"},)"
                            "\n" +
                            jackson +
                            R"("family":"Opportunity","name":"Open Opportunities",)"
                            R"("route":"everyone","via_id":"SYST00000001",)"
                            R"("via_name":"SYST00000001"})"
                            "\n]\n");
}

// Once for every user, or once per user with --expand: the fixture holds 17 users.
TEST_F(AccessCommand, AGroupEveryoneSeesIsSaidOnceUnlessExpanded) {
    // The group is asked for in another letter case than it is stored in, and the answer gives the
    // stored one. The row that stands for every user leaves the five user fields and via_name
    // empty, so it begins with five commas.
    const Outcome once = onFixture({"--group", "Contact/all contacts", "--format", "csv"});
    EXPECT_EQ(once.status, 0) << once.err;
    EXPECT_EQ(once.out,
              "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name\r\n"
              ",,,,,Contact,All Contacts,everyone,SYST00000001,\r\n");
    const Outcome expanded =
        onFixture({"--group", "Contact/All Contacts", "--format", "csv", "--expand"});
    EXPECT_EQ(expanded.status, 0) << expanded.err;
    // 18 records: the header and one row for each of the 17 users.
    EXPECT_EQ(records(expanded.out), 1 + 17);
    // Five commas in a row mark the row that stands for every user. The user without a security
    // row cannot be mistaken for it: only usercode and type are empty there, which gives three
    // commas in a row.
    EXPECT_EQ(expanded.out.find(",,,,,"), std::string::npos);
    EXPECT_NE(expanded.out.find("\r\nSmith,Ann,ASMITH,N,U6UJ9A000001,Contact,All Contacts,everyone,"
                                "SYST00000001,SYST00000001\r\n"),
              std::string::npos);

    // The two users called Brown Tom are told apart only by their usercodes. A user with several
    // routes to the group gets a line for each, own before team.
    const Outcome text = onFixture({"--group", "Opportunity/Big Deals"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out,
              "Brown Tom (TBROWN1) sees Opportunity/Big Deals through own\n"
              "Brown Tom (TBROWN1) sees Opportunity/Big Deals through team Sales East "
              "(F6UJ9A000001)\n"
              "Brown Tom (TBROWN2) sees Opportunity/Big Deals through own\n"
              "Jackson Peter (PJACKSON) sees Opportunity/Big Deals through own\n"
              "Jackson Peter (PJACKSON) sees Opportunity/Big Deals through team U6UJ9A000010\n"
              "Jones Ann (AJONES) sees Opportunity/Big Deals through team Sales East "
              "(F6UJ9A000001)\n"
              "Smith Ann (ASMITH) sees Opportunity/Big Deals through team Sales East "
              "(F6UJ9A000001)\n");
}

// Everyone's access: the everyone groups once, then each user's other routes;
// expanded, every user carries the everyone groups. Each user's rows are the
// rows of the question about that user.
TEST_F(AccessCommand, EveryonesAccessAgreesWithEachUsersAnswer) {
    const Outcome all = onFixture({"--all", "--format", "csv"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");  // no progress line: standard error is no terminal
    std::istringstream rows(all.out);
    std::string line;
    // getline cuts at the LF and leaves the CR, so the header and the rows compared below still
    // end in \r.
    std::getline(rows, line);
    EXPECT_EQ(line, "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name\r");
    std::vector<std::string> smith, everyUser;
    // The quoted line break in one user's first name splits that record over two lines here.
    // Neither half begins with five commas or holds the id searched for, so both are passed over.
    while (std::getline(rows, line)) {
        if (line.rfind(",,,,,", 0) == 0) everyUser.push_back(line);
        // The pattern can match via_id as well as userid. The comparison therefore holds only
        // while no other user in the fixture reaches a group through this id.
        if (line.find(",U6UJ9A000001,") != std::string::npos) smith.push_back(line + "\n");
    }
    EXPECT_EQ(everyUser, (std::vector<std::string>{
                             ",,,,,Contact,All Contacts,everyone,SYST00000001,\r",
                             ",,,,,Opportunity,Open Opportunities,everyone,SYST00000001,\r"}));
    const Outcome one = onFixture({"--user", "ASMITH", "--format", "csv"});
    // The answer about one user lists the everyone groups among the rest, while the unexpanded
    // answer about all users gives them once, apart from any user. They are dropped here so that
    // both sides hold the same rows: of this user's six, the four team and own routes.
    std::string withoutEveryone;
    std::istringstream oneRows(one.out);
    std::getline(oneRows, line);
    while (std::getline(oneRows, line))
        if (line.find(",everyone,") == std::string::npos) withoutEveryone += line + "\n";
    std::string smithText;
    for (const auto& s : smith) smithText += s;
    EXPECT_EQ(smithText, withoutEveryone);

    const Outcome expanded = onFixture({"--all", "--format", "csv", "--expand"});
    ASSERT_EQ(expanded.status, 0) << expanded.err;
    EXPECT_EQ(expanded.out.find(",,,,,"), std::string::npos);
    int everyoneRows = 0;
    for (size_t at = 0; (at = expanded.out.find(",everyone,", at)) != std::string::npos; ++at)
        ++everyoneRows;
    // Two groups are seen by everyone, and expanded each is repeated for each of the 17 users: 34
    // rows.
    EXPECT_EQ(everyoneRows, 2 * 17);
}

TEST_F(AccessCommand, CsvAndJsonQuoteWhatNeedsIt) {
    const Outcome csv = onFixture({"--group", "Account/Deals, \"big\" ones", "--format", "csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    // A quote inside a field is doubled and the field is put in quotes. The line break stays a
    // plain LF inside its quotes, while the record itself ends with CR LF. Usercode and type are
    // empty because this user has no security row.
    EXPECT_EQ(csv.out,
              "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name\r\n"
              "\"Comma, \"\"Q\"\"\",\"Line\nBreak\",,,U6UJ9A000099,Account,"
              "\"Deals, \"\"big\"\" ones\",own,U6UJ9A000099,quote\r\n");
    const Outcome json = onFixture({"--group", "Account/Deals, \"big\" ones", "--format", "json"});
    EXPECT_EQ(json.status, 0) << json.err;
    // The expected text is a raw string, so \" and \n are the two-character JSON escapes and not a
    // quote and a line break.
    EXPECT_NE(json.out.find(R"("lastname":"Comma, \"Q\"","firstname":"Line\nBreak",)"),
              std::string::npos)
        << json.out;
}

// Three statuses are told apart: 1 when the user or group asked about does not exist, 2 when the
// command line is wrong, and 3 when there is no database to ask. Standard output stays empty in
// each case, without even a CSV header.
TEST_F(AccessCommand, FailuresGoToStandardErrorWithAStatus) {
    const Outcome noUser = onFixture({"--user", "Nobody Here", "--format", "csv"});
    EXPECT_EQ(noUser.status, 1);
    EXPECT_EQ(noUser.out, "");
    EXPECT_EQ(noUser.err, "torvane-access: No user \"Nobody Here\".\n");

    const Outcome noGroup = onFixture({"--group", "Ticket/Open Tickets"});
    EXPECT_EQ(noGroup.status, 1);
    EXPECT_EQ(noGroup.out, "");
    EXPECT_NE(noGroup.err.find("No group \"Ticket/Open Tickets\""), std::string::npos);

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"--all", "--user", "x"},
                                               {"--group", "NoSlash"},
                                               {"--all", "--format", "xml"},
                                               {"--all", "--password", "secret"},
                                               {"--all", "--database", "crm"}}) {
        // These lines name no server and nothing is stored. Status 2 instead of 3 therefore shows
        // that the arguments are checked before a connection is looked for.
        const Outcome usage = run(args);
        EXPECT_EQ(usage.status, 2) << usage.err;
        EXPECT_EQ(usage.out, "");
        EXPECT_NE(usage.err.find("usage: torvane-access"), std::string::npos);
    }

    // A database file that does not exist is a failure, not an empty database with nobody in it.
    const Outcome missing =
        run({"--all", "--server", "sqlite:" + dir_->path() + "/no-such.sqlite"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("torvane-access: "), std::string::npos);

    const Outcome nothingStored = run({"--all"});
    EXPECT_EQ(nothingStored.status, 3);
    EXPECT_EQ(nothingStored.out, "");
    EXPECT_NE(nothingStored.err.find("No connection settings are stored"), std::string::npos);
}

// Asked for its usage or its version, the program says it on standard
// output and succeeds, whatever else is on the line; a wrong argument before
// it is still a wrong argument.
TEST_F(AccessCommand, HelpAndVersionAnswerOnStandardOutput) {
    const std::string version = std::string("torvane-access ") + TORVANE_VERSION + "\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // the whole output, or "usage" for the usage text
    };
    // The arguments are read from left to right. After --user, the word --help is taken as the
    // user's name, so the program goes on to look for a connection and ends with 3. An unknown
    // option or a bad format ends with 2 before the --help or --version behind it is reached.
    for (const Case& c : std::vector<Case>{{{"--help"}, 0, "usage"},
                                           {{"-h"}, 0, "usage"},
                                           {{"--all", "--format", "csv", "--help"}, 0, "usage"},
                                           {{"--version"}, 0, version},
                                           {{"--all", "--version"}, 0, version},
                                           {{"--user", "--help"}, 3, ""},
                                           {{"--bogus", "--help"}, 2, ""},
                                           {{"--format", "xml", "--version"}, 2, ""}}) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.out == "usage") {
            EXPECT_EQ(r.out.rfind("usage: torvane-access", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("--version"), std::string::npos);
            EXPECT_EQ(r.err, "");
        } else {
            // Standard error is not compared here, because the lines that fail write their message
            // to it.
            EXPECT_EQ(r.out, c.out);
        }
    }
}

// With standard error on a terminal (a pseudo-terminal from script(1)) the
// question about everyone says how far it got there, and only there.
TEST_F(AccessCommand, ProgressOnATerminalOnly) {
    const std::string out = dir_->path() + "/all.csv";
    const std::string inner = shellQuoted(TORVANE_ACCESS_PATH) + " --server " +
                              shellQuoted("sqlite:" + *database_) + " --all --format csv >" + out;
    const std::string terminal = dir_->path() + "/terminal";
    const std::string command =
        "script -qec " + shellQuoted(inner) + " /dev/null >" + terminal + " 2>&1 </dev/null";
    // The CSV is redirected inside the command that script runs, so only standard error is left on
    // the pseudo-terminal, and script's own output collects it in the second file. With -e, script
    // ends with the program's status, so 0 here means that the program itself succeeded.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(readTextFile(terminal).find("torvane-access: 17 of 17 users"), std::string::npos)
        << readTextFile(terminal);
    const std::string csv = readTextFile(out);
    EXPECT_EQ(csv.find("torvane-access"), std::string::npos);
    EXPECT_EQ(csv.rfind("lastname,firstname,", 0), 0u);
}

// The stored settings serve when no server is named, and their password when
// the named server, database and login are the stored ones; for another
// server the password is asked for on standard error and read from standard
// input, and never shows.
TEST_F(AccessCommand, StoredSettingsAndThePasswordPrompt) {
    testing::storeSettings("sqlite:" + *database_);
    const Outcome stored = run({"--user", "ASMITH", "--format", "csv"});
    EXPECT_EQ(stored.status, 0) << stored.err;
    // The header and the six routes that the same user has in the first test.
    EXPECT_EQ(records(stored.out), 1 + 6);

    const Outcome same = run({"--user", "ASMITH", "--server", "sqlite:" + *database_});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err.find("Password"), std::string::npos);

    // The status expected below counts on nothing answering at this address. The connection fails
    // after the password has been read, so the test sees both the prompt and the error message
    // that follows it.
    const Outcome other = run({"--all", "--server", "127.0.0.1,1", "--login", "sa"}, "s3cr3t-pw\n");
    EXPECT_EQ(other.status, 3);
    EXPECT_EQ(other.out, "");
    // The prompt has to be the first thing on standard error. The next check makes sure that what
    // was typed is repeated neither there nor in the message about the failed connection.
    EXPECT_EQ(other.err.rfind("Password for sa on 127.0.0.1,1: ", 0), 0u) << other.err;
    EXPECT_EQ(other.err.find("s3cr3t-pw"), std::string::npos) << other.err;
}

}  // namespace
}  // namespace torvane

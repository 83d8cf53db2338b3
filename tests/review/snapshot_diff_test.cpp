// Snapshots read back and compared: the forms of --all's CSV a file may come
// in (byte-order mark, CR LF or LF, quoted commas, quotes and line breaks),
// the files that are not snapshots (a missing column, a cut-short last line,
// records out of order), each change the merge reports, in every form, and a
// file of a gigabyte read in bounded memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "review/diff_report.h"
#include "review/snapshot.h"
#include "review/snapshot_diff.h"
#include "tests/visibility/fixture_db.h"

namespace torvane::review {
namespace {

using testing::TempDir;

// The header carries no line end, so a test can close it with CR LF or with LF alone. Its route
// column is plain route, without the --expand mark; tests that need route_expanded spell out a
// header of their own.
constexpr const char* kHeader =
    "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name";

// GoogleTest builds a new fixture object for each test, so dir_ and the files written through it
// belong to one test run. Two tests can both write a compact.csv without sharing anything through
// this class.
class Snapshots : public ::testing::Test {
  protected:
    // Binary mode keeps CR LF and LF exactly as the test spells them. The stream is a temporary,
    // destroyed at the end of its statement, so the text is flushed and the file closed before the
    // path is handed to a reader. An existing file of that name is replaced.
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = dir_.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The records of a file, one "userid|family|name|route|via_id|via_name" each.
    std::vector<std::string> records(const std::string& path) {
        // Each string also holds the last name after the user id and, at its end, the line the
        // record starts on. An every-user record shows * in place of the id.
        SnapshotReader reader(path);
        std::vector<std::string> rows;
        // A null from next() ends the file. Each row is copied into a string of its own before
        // next() is called again, so nothing here relies on a row outliving that call.
        while (const SnapshotRow* r = reader.next())
            rows.push_back((r->everyUser ? "*" : r->route.userid) + "|" + r->route.lastname + "|" +
                           r->route.family + "|" + r->route.name + "|" + routeName(r->route.route) +
                           "|" + r->route.viaId + "|" + r->route.viaName + "|" +
                           std::to_string(r->line));
        return rows;
    }
    // Reads the file to its end, because a bad record shows itself only when the reader gets to
    // it. The reader is built inside records(), so errors from opening and from the header are
    // caught here as well. An exception of another type passes through and fails the test.
    std::string error(const std::string& path) {
        try {
            records(path);
        } catch (const SnapshotError& e) {
            return e.what();
        }
        // A file read without complaint gives this text, so the comparison in the caller fails
        // with something readable.
        return "no error";
    }
    TempDir dir_;
};

TEST_F(Snapshots, TheFormsOfOneFile) {
    const std::string body =
        ",,,,,Contact,All Contacts,everyone,SYST00000001,\r\n"
        "\"Comma, \"\"Q\"\"\",\"Line\nBreak\",,,U1,Account,\"Deals, \"\"big\"\" ones\",own,U1,"
        "quote\r\n"
        "Smith,Ann,ASMITH,N,U2,Account,East,team,F1,Sales East\r\n";
    const std::vector<std::string> expected{
        "*||Contact|All Contacts|everyone|SYST00000001||2",
        "U1|Comma, \"Q\"|Account|Deals, \"big\" ones|own|U1|quote|3",
        "U2|Smith|Account|East|team|F1|Sales East|5"};
    // The same three records, line numbers included, must come out of all three files, so neither
    // the mark nor the kind of line end may leak into a field or shift the count.
    EXPECT_EQ(records(file("crlf.csv", std::string(kHeader) + "\r\n" + body)), expected);
    // The three bytes of the UTF-8 mark stand directly before lastname; left in place they would
    // be part of the first column's name and the header would not match.
    EXPECT_EQ(records(file("bom.csv", "\xEF\xBB\xBF" + std::string(kHeader) + "\r\n" + body)),
              expected);
    std::string lf = std::string(kHeader) + "\n" + body;
    // Erases the CR and leaves the LF, so at then points to that LF and the search goes on from
    // there. The bare LF inside the quoted first name has no CR and stays as it is.
    for (std::size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;) lf.erase(at, 1);
    EXPECT_EQ(records(file("lf.csv", lf)), expected);
}

TEST_F(Snapshots, FilesThatAreNotSnapshots) {
    const std::string h = std::string(kHeader) + "\r\n";
    // A valid record whose key, user U2 with Account/East team F1, is the one the order cases are
    // measured against.
    const std::string ok = "Smith,Ann,ASMITH,N,U2,Account,East,team,F1,Sales East\r\n";
    // The name serves both as the file's name and as the label of a failed check, so each must be
    // different.
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // after the path
    };
    // The order cases fix how keys compare. Letter case is ignored: by bytes u1 would sort after
    // U2 and be accepted, but it is refused as earlier. Equal keys are refused too, so keys must
    // strictly ascend, and records without a userid must precede the users. Some files have two
    // faults, and the text fixes which is reported: cut-short has 7 fields but is refused for its
    // missing line end, and huge-field has 2 but is refused for its length.
    const Case cases[] = {
        {"empty", "", ":1: empty, not a snapshot of torvane-access --all --format csv"},
        {"other-header", "a,b,c\r\n",
         ":1: not a snapshot of torvane-access --all --format csv: the first line is not "
         "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name "
         "(route_expanded for --expand)"},
        // A file that says it is written with --expand has no every-user record.
        {"expanded-every-user",
         "lastname,firstname,usercode,type,userid,family,name,route_expanded,via_id,via_name\r\n"
         ",,,,,Contact,All,everyone,SYST00000001,\r\n",
         ":2: a record without a userid in a snapshot written with --expand, which has every "
         "user's routes on the users' records"},
        {"missing-column", h + ok + "Smith,Ann,ASMITH,N,U3,Account,East,team,F1\r\n",
         ":3: a record of 9 fields where a snapshot has 10 "
         "(lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name)"},
        {"cut-short", h + ok + "Smith,Ann,ASMITH,N,U3,Account,Ea",
         ":3: the last record has no line end: the file is cut short"},
        {"cut-in-quotes", h + ok + "Smith,\"Ann,",
         ":3: the file ends inside a quoted field (cut short?)"},
        {"out-of-order", h + ok + "Adams,Al,AA,N,u1,Account,East,team,F1,Sales East\r\n",
         ":3: out of the order torvane-access --all writes: user u1, Account/East team F1 comes "
         "after user U2, Account/East team F1 (line 2)"},
        // Ids equal but for case and trailing blanks are one user: the same key twice.
        {"repeated", h + ok + "Smith,Ann,ASMITH,N,u2 ,account,EAST,team,f1,Sales East\r\n",
         ":3: out of the order torvane-access --all writes: user u2 , account/EAST team f1 comes "
         "after user U2, Account/East team F1 (line 2)"},
        {"every-user-late", h + ok + ",,,,,Contact,All,everyone,SYST00000001,\r\n",
         ":3: out of the order torvane-access --all writes: every user's Contact/All comes after "
         "user U2, Account/East team F1 (line 2)"},
        {"bad-route", h + "Smith,Ann,ASMITH,N,U2,Account,East,via,F1,Sales East\r\n",
         ":2: the route \"via\" is none of own, team, everyone"},
        {"stray-quote", h + "Smi\"th,Ann,ASMITH,N,U2,Account,East,team,F1,S\r\n",
         ":2: a quote inside a field that is not quoted"},
        {"huge-field", h + "Smith," + std::string(kMaxRecordBytes + 1, 'x') + "\r\n",
         ":2: a record longer than 1 MiB: not a snapshot"},
    };
    for (const auto& c : cases) {
        const std::string path = file(std::string(c.name) + ".csv", c.text);
        // The whole message is compared, path and line number included. EXPECT rather than ASSERT
        // lets the remaining cases run after a failure.
        EXPECT_EQ(error(path), path + c.error) << c.name;
    }
    // A file that was never written: the message has the system's reason and no line number, since
    // no line was read.
    EXPECT_EQ(error(dir_.path() + "/none.csv"),
              dir_.path() + "/none.csv: cannot open: No such file or directory");
}

// Runs one comparison and returns what the report writes. The labels old.csv and new.csv are
// fixed, so expected texts do not depend on the temporary directory. When diffSnapshots throws,
// nothing is written, *changes keeps its former value and the exception goes to the caller.
std::string diffOf(const std::string& oldPath, const std::string& newPath, AnswerFormat format,
                   long* changes = nullptr) {
    DiffReport report(format, "old.csv", "new.csv");
    diffSnapshots(oldPath, newPath, report);
    std::ostringstream out;
    report.writeTo(out);
    if (changes) *changes = report.counts().total();
    return out.str();
}

// Each kind of change, worked out by hand: every user's Contact/All goes and
// Contact/News comes; U1 goes; U3 comes; U2 loses a team route, gains an own
// one and is retired; U4 keeps everything, written in other letter case.
constexpr const char* kOld =
    ",,,,,Contact,All,everyone,SYST00000001,\r\n"
    "Adams,Al,AA,N,U1,Account,Key,own,U1,al\r\n"
    "Baker,Bo,BB,N,U2,Account,East,team,F1,Sales East\r\n"
    "Baker,Bo,BB,N,U2,Contact,West,team,F2,Sales West\r\n"
    "Dunn,Di,DD,M,U4,Account,East,team,F1,Sales East\r\n";
// U4's record differs from the old one in the case of the last name, type, id, family, name and
// via_id, and has a blank after u4 and EAST. None of this may count as a change, not even M
// against m.
constexpr const char* kNew =
    ",,,,,Contact,News,everyone,SYST00000001,\r\n"
    "Baker,Bo,BB,R,U2,Account,East,team,F1,Sales East\r\n"
    "Baker,Bo,BB,R,U2,Account,Mine,own,U2,bo\r\n"
    "Cole,Cy,CC,N,U3,Opportunity,Deals,team,F1,Sales East\r\n"
    "DUNN,Di,DD,m,u4 ,account,EAST ,team,f1,Sales East\r\n";

TEST_F(Snapshots, EachChangeInEveryForm) {
    const std::string oldPath = file("old.csv", std::string(kHeader) + "\r\n" + kOld);
    const std::string newPath = file("new.csv", std::string(kHeader) + "\r\n" + kNew);
    long changes = 0;
    // The total is the sum of the seven counts: 1+1+1+1+1+2+2 = 9. The every-user groups are
    // counted apart from the routes, so only Mine and Deals are gained and only Key and West lost.
    // Changes follow the order of the keys, not of their kind: All before News, then U1, U2, U3,
    // and for one user the line about the user comes before those about routes.
    EXPECT_EQ(diffOf(oldPath, newPath, AnswerFormat::Text, &changes),
              "Changes from old.csv to new.csv: 9\n"
              "  every user's groups gained: 1\n"
              "  every user's groups lost: 1\n"
              "  users added: 1\n"
              "  users removed: 1\n"
              "  types changed: 1\n"
              "  routes gained: 2\n"
              "  routes lost: 2\n"
              "lost: every user sees Contact/All through everyone (SYST00000001)\n"
              "gained: every user sees Contact/News through everyone (SYST00000001)\n"
              "removed: user Adams Al (AA), id U1, type N\n"
              "lost: Adams Al (AA) sees Account/Key through own\n"
              "type changed: Baker Bo (BB), id U2, from N to R\n"
              "gained: Baker Bo (BB) sees Account/Mine through own\n"
              "lost: Baker Bo (BB) sees Contact/West through team Sales West (F2)\n"
              "added: user Cole Cy (CC), id U3, type N\n"
              "gained: Cole Cy (CC) sees Opportunity/Deals through team Sales East (F1)\n");
    EXPECT_EQ(changes, 9);
    // The first seven records are the summary and fill only change and count; the records after
    // them leave count empty. A route is shown with the type of the snapshot it was found in: for
    // U2 the gained route says R and the lost one N. Only type_changed fills old_type.
    EXPECT_EQ(diffOf(oldPath, newPath, AnswerFormat::Csv),
              "change,count,lastname,firstname,usercode,type,old_type,userid,family,name,route,"
              "via_id,via_name\r\n"
              "every_user_gained,1,,,,,,,,,,,\r\n"
              "every_user_lost,1,,,,,,,,,,,\r\n"
              "user_added,1,,,,,,,,,,,\r\n"
              "user_removed,1,,,,,,,,,,,\r\n"
              "type_changed,1,,,,,,,,,,,\r\n"
              "route_gained,2,,,,,,,,,,,\r\n"
              "route_lost,2,,,,,,,,,,,\r\n"
              "every_user_lost,,,,,,,,Contact,All,everyone,SYST00000001,\r\n"
              "every_user_gained,,,,,,,,Contact,News,everyone,SYST00000001,\r\n"
              "user_removed,,Adams,Al,AA,N,,U1,,,,,\r\n"
              "route_lost,,Adams,Al,AA,N,,U1,Account,Key,own,U1,al\r\n"
              "type_changed,,Baker,Bo,BB,R,N,U2,,,,,\r\n"
              "route_gained,,Baker,Bo,BB,R,,U2,Account,Mine,own,U2,bo\r\n"
              "route_lost,,Baker,Bo,BB,N,,U2,Contact,West,team,F2,Sales West\r\n"
              "user_added,,Cole,Cy,CC,N,,U3,,,,,\r\n"
              "route_gained,,Cole,Cy,CC,N,,U3,Opportunity,Deals,team,F1,Sales East\r\n");
    // Members without a value are left out rather than written empty: an every-user change has no
    // user members and no via_name, and old_type appears only with type_changed. Each change
    // stands on a line of its own, while the empty list further down closes on the same line.
    EXPECT_EQ(diffOf(oldPath, newPath, AnswerFormat::Json),
              "{\"old\":\"old.csv\",\"new\":\"new.csv\",\"summary\":{\"every_user_gained\":1,"
              "\"every_user_lost\":1,\"user_added\":1,\"user_removed\":1,\"type_changed\":1,"
              "\"route_gained\":2,\"route_lost\":2,\"total\":9},\"changes\":[\n"
              "{\"change\":\"every_user_lost\",\"every_user\":true,\"family\":\"Contact\","
              "\"name\":\"All\",\"route\":\"everyone\",\"via_id\":\"SYST00000001\"},\n"
              "{\"change\":\"every_user_gained\",\"every_user\":true,\"family\":\"Contact\","
              "\"name\":\"News\",\"route\":\"everyone\",\"via_id\":\"SYST00000001\"},\n"
              "{\"change\":\"user_removed\",\"every_user\":false,\"lastname\":\"Adams\","
              "\"firstname\":\"Al\",\"usercode\":\"AA\",\"type\":\"N\",\"userid\":\"U1\"},\n"
              "{\"change\":\"route_lost\",\"every_user\":false,\"lastname\":\"Adams\","
              "\"firstname\":\"Al\",\"usercode\":\"AA\",\"type\":\"N\",\"userid\":\"U1\","
              "\"family\":\"Account\",\"name\":\"Key\",\"route\":\"own\",\"via_id\":\"U1\","
              "\"via_name\":\"al\"},\n"
              "{\"change\":\"type_changed\",\"every_user\":false,\"lastname\":\"Baker\","
              "\"firstname\":\"Bo\",\"usercode\":\"BB\",\"type\":\"R\",\"old_type\":\"N\","
              "\"userid\":\"U2\"},\n"
              "{\"change\":\"route_gained\",\"every_user\":false,\"lastname\":\"Baker\","
              "\"firstname\":\"Bo\",\"usercode\":\"BB\",\"type\":\"R\",\"userid\":\"U2\","
              "\"family\":\"Account\",\"name\":\"Mine\",\"route\":\"own\",\"via_id\":\"U2\","
              "\"via_name\":\"bo\"},\n"
              "{\"change\":\"route_lost\",\"every_user\":false,\"lastname\":\"Baker\","
              "\"firstname\":\"Bo\",\"usercode\":\"BB\",\"type\":\"N\",\"userid\":\"U2\","
              "\"family\":\"Contact\",\"name\":\"West\",\"route\":\"team\",\"via_id\":\"F2\","
              "\"via_name\":\"Sales West\"},\n"
              "{\"change\":\"user_added\",\"every_user\":false,\"lastname\":\"Cole\","
              "\"firstname\":\"Cy\",\"usercode\":\"CC\",\"type\":\"N\",\"userid\":\"U3\"},\n"
              "{\"change\":\"route_gained\",\"every_user\":false,\"lastname\":\"Cole\","
              "\"firstname\":\"Cy\",\"usercode\":\"CC\",\"type\":\"N\",\"userid\":\"U3\","
              "\"family\":\"Opportunity\",\"name\":\"Deals\",\"route\":\"team\",\"via_id\":"
              "\"F1\",\"via_name\":\"Sales East\"}\n"
              "]}\n");
    // A file against itself.
    EXPECT_EQ(diffOf(oldPath, oldPath, AnswerFormat::Json, &changes),
              "{\"old\":\"old.csv\",\"new\":\"new.csv\",\"summary\":{\"every_user_gained\":0,"
              "\"every_user_lost\":0,\"user_added\":0,\"user_removed\":0,\"type_changed\":0,"
              "\"route_gained\":0,\"route_lost\":0,\"total\":0},\"changes\":[]}\n");
    // The variable still held 9 from the text report, so a zero here must come from this
    // comparison.
    EXPECT_EQ(changes, 0);
}

// --expand writes the everyone routes on every user's rows; they are still
// every user's, said once; a user seen only through everyone is known.
TEST_F(Snapshots, ExpandedSnapshots) {
    // The header is the unmarked one, so here the form shows only in everyone records that carry a
    // userid. Contact/All stands on two users' records but must be reported lost once. Baker has
    // no other record, and that one must be enough to make U2 a known user who is later removed.
    const std::string oldPath = file(
        "old-x.csv", std::string(kHeader) +
                         "\r\n"
                         "Adams,Al,AA,N,U1,Contact,All,everyone,SYST00000001,SYST00000001\r\n"
                         "Adams,Al,AA,N,U1,Contact,Key,own,U1,al\r\n"
                         "Baker,Bo,BB,N,U2,Contact,All,everyone,SYST00000001,SYST00000001\r\n");
    // Adams keeps Contact/Key, so the change of everyone groups must not appear as routes gained
    // or lost by U1. The new group is in Account, which sorts before Contact, so this time the
    // gain is reported before the loss.
    const std::string newPath = file(
        "new-x.csv", std::string(kHeader) +
                         "\r\n"
                         "Adams,Al,AA,N,U1,Account,News,everyone,SYST00000001,SYST00000001\r\n"
                         "Adams,Al,AA,N,U1,Contact,Key,own,U1,al\r\n"
                         "Cole,Cy,CC,N,U3,Account,News,everyone,SYST00000001,SYST00000001\r\n");
    EXPECT_EQ(diffOf(oldPath, newPath, AnswerFormat::Text),
              "Changes from old.csv to new.csv: 4\n"
              "  every user's groups gained: 1\n"
              "  every user's groups lost: 1\n"
              "  users added: 1\n"
              "  users removed: 1\n"
              "  types changed: 0\n"
              "  routes gained: 0\n"
              "  routes lost: 0\n"
              "gained: every user sees Account/News through everyone (SYST00000001)\n"
              "lost: every user sees Contact/All through everyone (SYST00000001)\n"
              "removed: user Baker Bo (BB), id U2, type N\n"
              "added: user Cole Cy (CC), id U3, type N\n");
    // One form against the other is refused before anything is said.
    const std::string compact = file("compact.csv", std::string(kHeader) + "\r\n" + kOld);
    try {
        diffOf(compact, newPath, AnswerFormat::Text);
        // Reached only when no exception was thrown; without it the test would pass if the two
        // forms were compared after all.
        ADD_FAILURE() << "mixed forms compared";
    } catch (const SnapshotError& e) {
        // The message names the files in the order they were passed, here the one without --expand
        // first. The next test passes the marked file first and expects the wording the other way
        // round.
        EXPECT_EQ(std::string(e.what()), compact + " is written without --expand and " + newPath +
                                             " with it: compare two snapshots of one form");
    }
}

// The header says --expand: a file without everyone groups is still of that
// form, and one of the other form with them is refused beside it; today's
// header without the mark reads as before.
TEST_F(Snapshots, AnExpandedSnapshotSaysItsForm) {
    // One own route and no everyone record: the row by itself cannot tell the two forms apart, so
    // the header alone makes the difference between marked and unmarked.
    const std::string rows = "Adams,Al,AA,N,U1,Contact,Key,own,U1,al\r\n";
    const std::string marked =
        file("marked.csv",
             "lastname,firstname,usercode,type,userid,family,name,route_expanded,via_id,via_name"
             "\r\n" +
                 rows);
    const std::string unmarked = file("unmarked.csv", std::string(kHeader) + "\r\n" + rows);
    EXPECT_EQ(SnapshotFile(marked).form(), SnapshotForm::Expanded);
    // With neither a mark nor an everyone group the form stays open, which is a value of its own
    // and not a guess at Compact.
    EXPECT_EQ(SnapshotFile(unmarked).form(), SnapshotForm::NoEveryoneGroups);
    const std::string compact = file("compact.csv", std::string(kHeader) + "\r\n" + kOld);
    // The everyone record without a userid in kOld is what makes this file Compact under the same
    // header.
    EXPECT_EQ(SnapshotFile(compact).form(), SnapshotForm::Compact);
    try {
        diffOf(marked, compact, AnswerFormat::Text);
        ADD_FAILURE() << "mixed forms compared";
    } catch (const SnapshotError& e) {
        EXPECT_EQ(std::string(e.what()), marked + " is written with --expand and " + compact +
                                             " without it: compare two snapshots of one form");
    }
    long changes = -1;
    // A file of open form must be accepted beside a compact one. The exact number does not matter
    // here, only that the comparison ran and found differences.
    diffOf(unmarked, compact, AnswerFormat::Text, &changes);
    EXPECT_GT(changes, 0);
    diffOf(marked, marked, AnswerFormat::Text, &changes);
    EXPECT_EQ(changes, 0);
}

// On Linux ru_maxrss is in kilobytes and is the highest resident size the process has had so far.
// It does not fall when memory is freed, so the difference between two calls is how far the peak
// rose in between.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A snapshot of a gigabyte, written as it is made and never held: compared
// with itself it is read twice in one pass, in the memory of a few records;
// with one record out of order at its very end it is refused, naming the line.
TEST_F(Snapshots, AGigabyteInBoundedMemory) {
    const std::string path = dir_.path() + "/big.csv";
    // Starts at 1 for the header, so after the loop it is the number of the last line written.
    long lines = 1;
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "%s\r\n", kHeader);
        const std::string filler(400, 'x');
        // A record takes 460 bytes, 400 of them filler, so it fits the buffer with room to spare
        // and snprintf cuts nothing off.
        char line[600];
        long long bytes = 0;
        // Ids padded to nine digits sort as text in the same order as the numbers, and g ascends
        // within a user, so the file is in the order the reader demands. The size is checked once
        // per user: at 4 x 460 = 1840 bytes each, the loop stops after 583,556 users, which is
        // 2,334,224 records.
        for (long user = 0; bytes < (1LL << 30); ++user) {
            for (int g = 0; g < 4; ++g) {
                const int n = std::snprintf(line, sizeof line,
                                            "Last,First,CODE,N,U%09ld,Account,Group %d %s,team,"
                                            "F%d,Team\r\n",
                                            user, g, filler.c_str(), g);
                std::fwrite(line, 1, static_cast<std::size_t>(n), f);
                bytes += n;
                ++lines;
            }
        }
        // Closing writes out what is still buffered, so a failure here means the file is
        // incomplete and the rest of the test would measure the wrong thing.
        ASSERT_EQ(std::fclose(f), 0);
    }
    // Taken after the file is written, so the memory used for writing it is already in the peak
    // and not charged to the comparison, which may add less than 16 MB.
    const long before = peakKilobytes();
    long changes = -1;
    diffOf(path, path, AnswerFormat::Text, &changes);
    EXPECT_EQ(changes, 0);
    // Reading a gigabyte twice added no more than a few megabytes.
    EXPECT_LT(peakKilobytes() - before, 16 * 1024);
    {
        // Append mode keeps the gigabyte and adds one record. Its user U000000001 lies far before
        // the last one written, U000583555, so the order breaks only on the last line.
        std::ofstream(path, std::ios::binary | std::ios::app)
            << "Last,First,CODE,N,U000000001,Account,Late,team,F1,Team\r\n";
    }
    try {
        diffOf(path, path, AnswerFormat::Text);
        ADD_FAILURE() << "out of order not seen";
    } catch (const SnapshotError& e) {
        // The expected line is the header, the 2,334,224 records and the added one: 2,334,226.
        // Only the start of the message is looked for, not the two keys it goes on to name.
        EXPECT_NE(std::string(e.what()).find(path + ":" + std::to_string(lines + 1) +
                                             ": out of the order"),
                  std::string::npos)
            << e.what();
    }
    // The file is more than a gigabyte, so it is deleted as soon as the last read is done.
    std::remove(path.c_str());
}

}  // namespace
}  // namespace torvane::review

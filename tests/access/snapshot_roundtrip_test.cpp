// Every snapshot --all writes reads back: on generated databases with the
// awkward rows (ids differing by a trailing blank or letter case, NULL and
// empty names of groups and of every user's groups, names that read as dates
// or hold commas and quotes, bytes that are not UTF-8 in names and keys),
// --all's CSV with and without --expand, compared with itself and with the
// database it came from, shows no change; its JSON is UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "access/access_report.h"
#include "database/sqlite_script.h"
#include "demo/generator_output.h"
#include "review/diff_report.h"
#include "review/snapshot_diff.h"
#include "tests/visibility/database_cases.h"
#include "tests/visibility/fixture_db.h"
#include "text/unicode.h"

namespace torvane {
namespace {

using testing::readTextFile;
using testing::TempDir;
using Database = testing::DatabaseCase;

// Twins of the empty name among every user's groups and a user's, and bytes
// that are not UTF-8 where keys sort: ids, group names, owners.
constexpr const char* kMoreAwkwardRows =
    "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES\n"
    "  ('Z\xFF', 'z1', 'Bad\xFF\xFEUtf', 'Zed'), ('Z\xC4\x80', 'z2', 'Zwei', 'Z\xE2\x82'),\n"
    "  ('Z\xFE\xFE', 'z3', 'Twin', 'Zed')\n"
    "GO\n"
    "INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES\n"
    "  ('Z\xFF', 'Z\xFF', 'N'), ('Z\xC4\x80', 'ZZ', 'M')\n"
    "GO\n"
    "INSERT INTO sysdba.seccodes (seccodeid, seccodetype, seccodedesc) VALUES\n"
    "  ('ZT\xFF', 'G', 'Team \xFF')\n"
    "GO\n"
    "INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES\n"
    "  ('Z\xFF', 'ZT\xFF'), ('Z\xC4\x80', 'zt\xFE ')\n"
    "GO\n"
    "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES\n"
    "  ('ZP01', 8, 'Account', NULL, 'SYST00000001'), ('ZP02', 8, 'Account', '', 'SYST00000001'),\n"
    "  ('ZP03', 8, 'Contact', '  ', 'syst00000001'), ('ZP04', 8, 'Contact', NULL, 'Z\xFF'),\n"
    "  ('ZP05', 8, 'Contact', '', 'ZT\xFF'), ('ZP06', 8, 'Contact', NULL, 'Z\xC4\x80'),\n"
    "  ('ZP07', 8, 'Account', 'K\xFF', 'Z\xFF'), ('ZP08', 8, 'Account', 'k\xFE ', 'Z\xFF'),\n"
    "  ('ZP09', 8, 'Account', 'K\xC4\x80', 'Z\xFF'), ('ZP10', 8, 'Opportunity', 'T\xFF', "
    "'zt\xFF')\n"
    "GO\n";

std::string generated(const GeneratorSizes& sizes) {
    return generatorScript(TORVANE_DEMO_GENERATOR, sizes) +
           readTextFile(std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/awkward_users.sql") +
           readTextFile(std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/awkward_routes.sql") +
           kMoreAwkwardRows;
}

class SnapshotRoundTrip : public ::testing::TestWithParam<Database> {
  protected:
    void SetUp() override {
        const std::string file = dir_.path() + "/db.sqlite";
        buildSqliteDatabaseFromScript(GetParam().script(), file);
        conn_ = createConnection();
        conn_->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file);
        conn_->setCommandTimeout(0);
    }
    // --all's answer in `format`, as the program writes it, in a file.
    std::string answer(access::Format format, bool expand, const std::string& name) {
        const std::string path = dir_.path() + "/" + name;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        access::Question all;
        all.expand = expand;
        const auto writer = access::makeWriter(format, out, expand);
        EXPECT_FALSE(access::answer(*conn_, all, *writer));
        std::fclose(out);
        return path;
    }
    TempDir dir_;
    std::unique_ptr<Connection> conn_;
};

TEST_P(SnapshotRoundTrip, WhatAllWritesDiffReadsBackUnchanged) {
    for (const bool expand : {false, true}) {
        SCOPED_TRACE(expand ? "with --expand" : "without --expand");
        const std::string csv = answer(access::Format::Csv, expand, "all.csv");
        ASSERT_TRUE(text::isWellFormedUtf8(readTextFile(csv)));
        try {
            review::SnapshotFile file(csv);
            EXPECT_EQ(file.form(),
                      expand ? review::SnapshotForm::Expanded : review::SnapshotForm::Compact);
            long records = 0;
            while (file.next()) ++records;
            EXPECT_GT(records, 100);

            review::DiffReport itself(review::AnswerFormat::Text, "a", "a");
            review::diffSnapshots(csv, csv, itself);
            EXPECT_EQ(itself.counts().total(), 0);
            review::DiffReport now(review::AnswerFormat::Json, "a", "the database");
            review::diffSnapshotWithDatabase(csv, *conn_, now);
            EXPECT_EQ(now.counts().total(), 0);
        } catch (const review::SnapshotError& e) {
            ADD_FAILURE() << e.what();
        }
        const std::string json = answer(access::Format::Json, expand, "all.json");
        EXPECT_TRUE(text::isWellFormedUtf8(readTextFile(json)));
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, SnapshotRoundTrip,
                         ::testing::Values(Database{"generated_seed1",
                                                    [] {
                                                        return generated({20, 80, 30, 1});
                                                    }},
                                           Database{"generated_seed2",
                                                    [] {
                                                        return generated({40, 150, 60, 2});
                                                    }},
                                           Database{"generated_seed3",
                                                    [] {
                                                        return generated({120, 600, 300, 3});
                                                    }},
                                           Database{"generated_seed4",
                                                    [] {
                                                        return generated({12, 300, 90, 4});
                                                    }}),
                         [](const ::testing::TestParamInfo<Database>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace torvane

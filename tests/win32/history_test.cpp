// The history file in the Windows build under Wine: made through the system's
// file calls on the first recording, the demo database recorded and asked as
// of that recording, a second recording that finds nothing changed, and the
// demo database itself refused as a history and left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/database.h"
#include "history/history_errors.h"
#include "history/history_file.h"
#include "visibility/queries.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"

namespace torvane::history {
namespace {

namespace fs = std::filesystem;

std::string demoPath() {
    std::string path = "Z:" TORVANE_DEMO_DATABASE;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::vector<std::string> rows(Connection& conn, const std::string& sql) {
    std::vector<std::string> out;
    for (auto rs = conn.Execute(sql); !rs->atEOF(); rs->MoveNext()) {
        std::string row;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            if (i) row += '|';
            row += fieldText(rs->Fields(i));
        }
        out.push_back(row);
    }
    return out;
}

std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HistoryFile, RecordsTheDemoDatabaseAndAnswersAsOfIt) {
    const fs::path dir = fs::temp_directory_path() / "torvane-history-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "access.history").string();

    auto live = createConnection();
    // Appended piece by piece: GCC 12 warns falsely about the sum of literals.
    std::string connection = "Provider=sqloledb;Data Source=sqlite:";
    connection += demoPath();
    connection += ";Initial Catalog=;User Id=;Password=";
    live->Open(connection);
    const HistoryOrigin origin{"sqlite", demoPath()};
    auto history = HistoryFile::openForRecording(path);
    const auto first = history->record(*live, origin, 1782777600);
    EXPECT_GT(first.recording.changes, 0);
    EXPECT_EQ(history->record(*live, origin, 1782864000).recording.changes, 0);
    // Only the history itself is left in the folder: no file made on the way.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"access.history"});

    auto reading = HistoryFile::openForReading(path);
    ASSERT_EQ(reading->recordings().size(), 2u);
    EXPECT_EQ(reading->origin(), origin);
    auto past = reading->openAsOf(reading->recordings().front());
    // And the tables as they stood copied into memory, for the whole-database questions.
    auto copied = reading->openAsOfCopy(reading->recordings().front(), CopyFor::AnyQuestion);
    for (const std::string& sql :
         {userListQuery({}, "", SqlDialect::EmbeddedSqlite), routesQuery(RouteSelection{}),
          groupsQuery(NameParts{}, FamilyBoxes{})}) {
        EXPECT_EQ(rows(*past, sql), rows(*live, sql)) << sql;
        EXPECT_EQ(rows(*copied, sql), rows(*live, sql)) << sql;
    }
    copied.reset();
    past.reset();
    reading.reset();
    history.reset();
    fs::remove_all(dir);
}

TEST(HistoryFile, RefusesTheCrmDatabaseAndLeavesItAsItWas) {
    const std::string before = bytes(TORVANE_DEMO_DATABASE);
    std::string said;
    try {
        HistoryFile::openForRecording(demoPath());
        ADD_FAILURE() << "opened";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number(), kErrNotAHistory);
        said = e.description();
    }
    EXPECT_NE(said.find("CRM database"), std::string::npos) << said;
    EXPECT_EQ(bytes(TORVANE_DEMO_DATABASE), before);
}

}  // namespace
}  // namespace torvane::history

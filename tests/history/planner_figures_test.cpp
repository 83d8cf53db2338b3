// The planner's figures a history keeps: which indexes a night analyses, and
// on generated days that the figures are those of a whole ANALYZE, made at
// the first recording and then one index a night as the history grows, for
// every index the file holds (one added by a later program too), in files
// written before the figures were stamped per index as well; and the index
// of the current versions, which a history written before holds in a shorter
// form, made anew by its next recording.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>

#include "demo/generator_output.h"
#include "history/history_store.h"
#include "history/planner_figures.h"
#include "history_fixture.h"

namespace torvane::history {
namespace {

using testing::crmScript;
using testing::SqliteDatabase;
using testing::TempDir;

const HistoryOrigin kOrigin{"crm-server", "crm"};
constexpr int64_t kDay = 86400;
constexpr int64_t kFirst = 1782777600;  // 2026-06-30 00:00 UTC

TEST(PlannerFigures, WhichUnitsANightAnalyses) {
    using Stamps = std::vector<std::pair<std::string, int64_t>>;
    const struct {
        const char* what;
        Stamps stamps;
        int64_t versions;
        bool everything;
        std::vector<std::string> units;
    } cases[] = {
        {"never analysed: all at once", {{"a", -1}, {"b", -1}}, 500, true, {"a", "b"}},
        {"grown by less than half", {{"a", 100}, {"b", 100}}, 149, false, {}},
        {"grown by half: the first of the oldest", {{"a", 100}, {"b", 100}}, 150, false, {"a"}},
        {"the oldest first", {{"a", 100}, {"b", 60}}, 150, false, {"b"}},
        {"only the one due", {{"a", 100}, {"b", 60}}, 90, false, {"b"}},
        {"none due", {{"a", 100}, {"b", 60}}, 89, false, {}},
        {"a new index before any other", {{"a", 100}, {"b", -1}, {"c", 10}}, 400, false, {"b"}},
        {"a new index while nothing else is due", {{"a", 100}, {"b", -1}}, 100, false, {"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FiguresPlan plan = planFigures(c.stamps, c.versions);
        EXPECT_EQ(plan.everything, c.everything);
        EXPECT_EQ(plan.units, c.units);
    }
}

std::string generatedDay(int day) {
    GeneratorSizes sizes;
    sizes.users = 150;
    sizes.groups = 800;
    sizes.grants = 400;
    sizes.seed = 11;
    sizes.day = day;
    return generatorScript(TORVANE_DEMO_GENERATOR, sizes);
}

SqliteDatabase& liveOfDay(int day) {
    static std::map<int, std::unique_ptr<SqliteDatabase>> built;
    auto& db = built[day];
    if (!db) db = std::make_unique<SqliteDatabase>(generatedDay(day));
    return *db;
}

// The history file opened as SQLite, able to read its indexes.
DbHandle openRaw(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    DbHandle db(raw);
    prepareHistoryConnection(db.get(), 0);
    return db;
}

std::vector<std::string> column(sqlite3* db, const std::string& sql, int at = 0) {
    std::vector<std::string> values;
    auto stmt = prepareStatement(db, sql);
    EXPECT_TRUE(stmt) << sqlite3_errmsg(db) << ": " << sql;
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(stmt.get(), at);
        values.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
    }
    return values;
}

// Each unit's figures: its name (the index, or the table for one without)
// and its rows of sqlite_stat1.
using Figures = std::map<std::string, std::string>;

Figures figuresOf(sqlite3* db) {
    Figures figures;
    for (const auto& row : column(db,
                                  "SELECT coalesce(idx, tbl) || '=' || stat FROM sqlite_stat1 "
                                  "ORDER BY tbl, idx")) {
        const auto at = row.find('=');
        figures[row.substr(0, at)] += row.substr(at + 1) + ";";
    }
    return figures;
}

// The figures a whole ANALYZE of every row makes of the history as it is now.
Figures wholeAnalysisOf(const std::string& path) {
    const std::string copy = path + ".copy";
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    auto db = openRaw(copy);
    EXPECT_EQ(execute(db.get(), "PRAGMA analysis_limit = 0; ANALYZE"), SQLITE_OK);
    Figures figures = figuresOf(db.get());
    db.reset();
    std::filesystem::remove(copy);
    return figures;
}

// Every index of the file, and every table without one.
std::vector<std::string> unitsOf(sqlite3* db) {
    return column(db,
                  "SELECT s.name FROM sqlite_schema s WHERE s.name NOT LIKE 'sqlite\\_%' ESCAPE "
                  "'\\' AND (s.type = 'index' OR (s.type = 'table' AND NOT EXISTS (SELECT 1 FROM "
                  "sqlite_schema i WHERE i.type = 'index' AND i.tbl_name = s.name))) ORDER BY 1");
}

std::vector<std::string> changedUnits(const Figures& before, const Figures& after) {
    std::vector<std::string> changed;
    for (const auto& [unit, stat] : after) {
        const auto was = before.find(unit);
        if (was == before.end() || was->second != stat) changed.push_back(unit);
    }
    return changed;
}

TEST(PlannerFigures, MadeWholeAtTheFirstRecordingOverTheSchemaAsMade) {
    TempDir dir;
    const std::string empty = dir.file("empty.history");
    const std::string path = dir.file("access.history");
    HistoryFile::openForRecording(empty);
    HistoryFile::openForRecording(path)->record(liveOfDay(0).connection(), kOrigin, kFirst);
    // The indexes made after the rows are those of a new history, word for word.
    const std::string schema =
        "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || coalesce(sql, '') FROM "
        "sqlite_schema WHERE name <> 'sqlite_stat1' ORDER BY name";
    EXPECT_EQ(column(openRaw(path).get(), schema), column(openRaw(empty).get(), schema));
    auto db = openRaw(path);
    const Figures figures = figuresOf(db.get());
    EXPECT_EQ(figures, wholeAnalysisOf(path));
    for (const auto& unit : unitsOf(db.get())) EXPECT_EQ(figures.count(unit), 1u) << unit;
}

// The row versions each unit's figures were made at, as the file keeps them.
std::map<std::string, std::string> stampsOf(sqlite3* db) {
    std::map<std::string, std::string> stamps;
    for (const auto& row :
         column(db,
                "SELECT substr(name, 10) || '=' || value FROM meta WHERE name LIKE "
                "'analyzed:%'")) {
        const auto at = row.find('=');
        stamps[row.substr(0, at)] = row.substr(at + 1);
    }
    return stamps;
}

TEST(PlannerFigures, EachIndexMadeAgainOnANightOfItsOwnAsTheHistoryGrows) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    auto history = HistoryFile::openForRecording(path);
    history->record(liveOfDay(0).connection(), kOrigin, kFirst);
    Figures figures = figuresOf(openRaw(path).get());
    auto stamps = stampsOf(openRaw(path).get());
    EXPECT_EQ(stamps.size(), unitsOf(openRaw(path).get()).size());
    std::map<std::string, int> madeAgain;
    // Two days far apart in turn: every night changes many rows, and the
    // history soon grows by half, and by half again.
    for (int night = 1; night <= 40; ++night) {
        SCOPED_TRACE(night);
        history->record(liveOfDay(night % 2 ? 20 : 0).connection(), kOrigin, kFirst + night * kDay);
        auto db = openRaw(path);
        const Figures after = figuresOf(db.get());
        const auto stampsAfter = stampsOf(db.get());
        std::vector<std::string> stamped;
        for (const auto& [unit, stamp] : stampsAfter)
            if (stamps[unit] != stamp) stamped.push_back(unit);
        ASSERT_LE(stamped.size(), 1u);
        // Only the unit analysed has new figures, made from every row as a
        // whole ANALYZE would make them now.
        for (const auto& unit : changedUnits(figures, after))
            EXPECT_EQ(stamped, std::vector<std::string>{unit});
        if (!stamped.empty()) {
            ++madeAgain[stamped[0]];
            EXPECT_EQ(after.at(stamped[0]), wholeAnalysisOf(path).at(stamped[0]));
        }
        figures = after;
        stamps = stampsAfter;
    }
    // Every unit was made again, the version tables' indexes more than once.
    for (const auto& [unit, stamp] : stamps) {
        EXPECT_GE(madeAgain[unit], 1) << unit;
        if (unit.find("_versions") != std::string::npos) {
            EXPECT_GE(madeAgain[unit], 2) << unit;
        }
    }
}

TEST(PlannerFigures, AnIndexAddedByALaterProgramHasItsFiguresAtTheNextRecording) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    auto history = HistoryFile::openForRecording(path);
    history->record(liveOfDay(0).connection(), kOrigin, kFirst);
    {
        auto db = openRaw(path);
        ASSERT_EQ(execute(db.get(),
                          "CREATE INDEX plugin_versions_later ON plugin_versions "
                          "(name, valid_until)"),
                  SQLITE_OK);
    }
    history->record(liveOfDay(1).connection(), kOrigin, kFirst + kDay);
    auto db = openRaw(path);
    const Figures figures = figuresOf(db.get());
    ASSERT_EQ(figures.count("plugin_versions_later"), 1u);
    EXPECT_EQ(figures.at("plugin_versions_later"),
              wholeAnalysisOf(path).at("plugin_versions_later"));
}

TEST(PlannerFigures, AHistoryWhoseFiguresWereMadeAllAtOnceKeepsThemTillItGrows) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    auto history = HistoryFile::openForRecording(path);
    history->record(liveOfDay(0).connection(), kOrigin, kFirst);
    {
        // As an earlier program left it: one count for all the figures.
        auto db = openRaw(path);
        ASSERT_EQ(execute(db.get(),
                          "DELETE FROM meta WHERE name LIKE 'analyzed:%'; INSERT INTO meta "
                          "SELECT 'analyzed_versions', value FROM meta WHERE name = 'versions'"),
                  SQLITE_OK);
    }
    const Figures made = figuresOf(openRaw(path).get());
    history->record(liveOfDay(1).connection(), kOrigin, kFirst + kDay);
    EXPECT_EQ(figuresOf(openRaw(path).get()), made);
    Figures before = made;
    int changedNights = 0;
    for (int night = 2; night <= 12; ++night) {
        history->record(liveOfDay(night % 2 ? 20 : 0).connection(), kOrigin, kFirst + night * kDay);
        const Figures after = figuresOf(openRaw(path).get());
        const auto changed = changedUnits(before, after);
        EXPECT_LE(changed.size(), 1u) << night;
        changedNights += changed.empty() ? 0 : 1;
        before = after;
    }
    EXPECT_GT(changedNights, 0);
}

TEST(CurrentRowsIndex, AHistoryWrittenBeforeHasItMadeAnewByItsNextRecording) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    auto history = HistoryFile::openForRecording(path);
    history->record(liveOfDay(0).connection(), kOrigin, kFirst);
    {
        // As an earlier program made it: the current keys alone, analysed.
        auto db = openRaw(path);
        ASSERT_EQ(execute(db.get(),
                          "DROP INDEX plugin_versions_current; CREATE INDEX "
                          "plugin_versions_current ON plugin_versions (pluginid COLLATE BINARY) "
                          "WHERE valid_until IS NULL; ANALYZE plugin_versions_current"),
                  SQLITE_OK);
    }
    history->record(liveOfDay(20).connection(), kOrigin, kFirst + kDay);
    auto db = openRaw(path);
    for (const auto& table : recordedTables()) {
        const std::string name = std::string(table.name) + "_versions_current";
        SCOPED_TRACE(name);
        EXPECT_EQ(column(db.get(), "SELECT sql FROM sqlite_schema WHERE name = '" + name + "'"),
                  std::vector<std::string>{currentRowsIndex(table)});
        // Read alone when the next recording walks the current versions.
        std::string order;
        for (const char* k : table.key)
            order += (order.empty() ? "" : ", ") + std::string(k) + " COLLATE BINARY";
        const auto plan =
            column(db.get(),
                   "EXPLAIN QUERY PLAN SELECT rowid, " + columnList(table) + " FROM " + table.name +
                       "_versions WHERE valid_until IS NULL ORDER BY " + order,
                   3);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_NE(plan[0].find("COVERING INDEX " + name), std::string::npos) << plan[0];
    }
    EXPECT_EQ(figuresOf(db.get()).at("plugin_versions_current"),
              wholeAnalysisOf(path).at("plugin_versions_current"));
    // Every statement answers as the live database did, then and now.
    auto reader = HistoryFile::openForReading(path);
    const auto recordings = reader->recordings();
    ASSERT_EQ(recordings.size(), 2u);
    EXPECT_EQ(testing::answers(*reader->openAsOf(recordings[0])),
              testing::answers(liveOfDay(0).connection()));
    EXPECT_EQ(testing::answers(*reader->openAsOf(recordings[1])),
              testing::answers(liveOfDay(20).connection()));
}

}  // namespace
}  // namespace torvane::history

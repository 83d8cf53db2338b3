#include "history/planner_figures.h"

#include <algorithm>

#include "history/history_store.h"

namespace torvane::history {

namespace {

// The meta row holding a unit's stamp.
std::string stampName(const std::string& unit) {
    return "analyzed:" + unit;
}

// ANALYZE of `unit` (of the whole schema when empty), with the stamps of
// `stamped` written first, so that the figures of meta itself count them.
int analyze(sqlite3* db, const std::string& unit, int64_t versions,
            const std::vector<std::string>& stamped) {
    auto stamp = prepareStatement(db, "INSERT OR REPLACE INTO meta VALUES (?1, ?2)");
    if (!stamp) return sqlite3_errcode(db);
    for (const auto& name : stamped) {
        const std::string row = stampName(name);
        sqlite3_bind_text(stamp.get(), 1, row.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(stamp.get(), 2, versions);
        if (const int rc = sqlite3_step(stamp.get()); rc != SQLITE_DONE) return rc;
        sqlite3_reset(stamp.get());
    }
    stamp.reset();
    return execute(db, "PRAGMA analysis_limit = 0; ANALYZE main" +
                           (unit.empty() ? std::string() : "." + quoteName(unit)));
}

}  // namespace

FiguresPlan planFigures(const std::vector<std::pair<std::string, int64_t>>& stamps,
                        int64_t versions) {
    FiguresPlan plan;
    const bool never = std::all_of(stamps.begin(), stamps.end(),
                                   [](const auto& stamp) { return stamp.second < 0; });
    if (never) {
        plan.everything = true;
        for (const auto& [unit, stamp] : stamps) plan.units.push_back(unit);
        return plan;
    }
    const std::pair<std::string, int64_t>* oldest = nullptr;
    for (const auto& stamp : stamps) {
        const bool due = stamp.second < 0 || versions >= stamp.second + stamp.second / 2;
        if (due && (!oldest || stamp.second < oldest->second)) oldest = &stamp;
    }
    if (oldest) plan.units.push_back(oldest->first);
    return plan;
}

int refreshPlannerFigures(sqlite3* db, int64_t versions) {
    // Every index, and every table without one (ANALYZE gives those their
    // row count alone), as the schema holds them now: a later program's new
    // index is among them as soon as it exists.
    std::vector<std::pair<std::string, int64_t>> stamps;
    {
        auto units = prepareStatement(
            db,
            "SELECT s.name, (SELECT m.value FROM meta m WHERE m.name = 'analyzed:' || s.name), "
            "(SELECT m.value FROM meta m WHERE m.name = 'analyzed_versions') "
            "FROM sqlite_schema s WHERE s.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND "
            "(s.type = 'index' OR (s.type = 'table' AND NOT EXISTS (SELECT 1 FROM "
            "sqlite_schema i WHERE i.type = 'index' AND i.tbl_name = s.name))) ORDER BY s.name");
        if (!units) return sqlite3_errcode(db);
        int rc;
        while ((rc = sqlite3_step(units.get())) == SQLITE_ROW) {
            // A history written before the stamps were kept per unit made all
            // its figures at once, at the count it kept beside them.
            int64_t stamp = -1;
            if (sqlite3_column_type(units.get(), 1) != SQLITE_NULL)
                stamp = sqlite3_column_int64(units.get(), 1);
            else if (sqlite3_column_type(units.get(), 2) != SQLITE_NULL)
                stamp = sqlite3_column_int64(units.get(), 2);
            stamps.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(units.get(), 0)),
                                stamp);
        }
        if (rc != SQLITE_DONE) return rc;
    }
    const FiguresPlan plan = planFigures(stamps, versions);
    if (plan.everything) return analyze(db, {}, versions, plan.units);
    for (const auto& unit : plan.units)
        if (const int rc = analyze(db, unit, versions, {unit}); rc != SQLITE_OK) return rc;
    return SQLITE_OK;
}

int forgetFigures(sqlite3* db, const std::string& unit) {
    auto stamp = prepareStatement(db, "INSERT OR REPLACE INTO meta VALUES (?1, -1)");
    if (!stamp) return sqlite3_errcode(db);
    const std::string row = stampName(unit);
    sqlite3_bind_text(stamp.get(), 1, row.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stamp.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace torvane::history

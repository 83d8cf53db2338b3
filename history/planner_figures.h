// The planner's figures of a history (SQLite's sqlite_stat1), kept by its
// recordings. The questions through the views join the version tables as the
// CRM's statements join the live ones; that takes figures made from every
// row (a sample misjudges how many rows a family or an owner has, and the
// joins then take the wrong table first). Made whole, they cost a look at
// every entry of every index, too long for one night once the history is
// large, so after the first recording each index is looked at again on a
// night of its own, when the history has grown by half since its figures
// were made.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace torvane::history {

// What one night does: the tables or indexes to analyse (every one at the
// first recording, else at most one), each with its figures stamped with the
// history's row versions.
struct FiguresPlan {
    bool everything = false;
    std::vector<std::string> units;
};

// Given the units (indexes, and tables without one) and the row versions at
// which each one's figures were made (-1 where never), which to analyse now
// the history holds `versions` row versions: every unit when none was ever
// analysed, else the one whose figures are the oldest among those made
// before the history grew by half, or made never.
FiguresPlan planFigures(const std::vector<std::pair<std::string, int64_t>>& stamps,
                        int64_t versions);

// Analyses what planFigures says for `db`'s main schema, within the caller's
// transaction, and stamps it in meta. Returns SQLITE_OK or the failing code.
int refreshPlannerFigures(sqlite3* db, int64_t versions);

// Marks the figures of `unit` (an index just made) as never made, so that
// the night's refreshPlannerFigures makes them before any other's.
int forgetFigures(sqlite3* db, const std::string& unit);

}  // namespace torvane::history

// What makes a SQLite file one the embedded engine can answer from: a whole
// database file (not empty, not cut short while being copied) whose text
// columns compare as the server does. Plain checks, shared by the engine and
// by the converter in tsql2sqlite.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// Why the first bytes of a file of `fileSize` bytes are not those of a whole
// SQLite database, or nothing when they are. `header` is what could be read
// of the first 100 bytes.
std::optional<std::string> sqliteHeaderProblem(std::string_view header, uint64_t fileSize);

// The same for the file at `path`, with `seen` set to what stat gave for it.
std::optional<std::string> sqliteFileProblem(const std::string& path, struct stat& seen);

// True for a declared column type whose text the engine reads as dates.
bool declaresDate(std::string_view declaredType);

// The first column ("table.column") of the database attached as `schema`
// that holds a text value but compares it without the server's rules
// (collation TSQL); nothing when there is none. Dates as the engine stores
// them, in a column declared as a date, compare the same either way and
// pass. Reads every row of each table with such a column (none in files the
// engine's tools make). Raises on a schema it cannot read.
std::optional<std::string> columnWithoutServerRules(sqlite3* db, const std::string& schema);

}  // namespace torvane

// Converting a SQLite file written by another program (an export of the CRM
// tables, say) into one the embedded engine opens: the same tables, columns,
// rows, primary keys, unique constraints, indexes and views, with every
// column declared with the server's comparison rules (collation TSQL): SQLite
// keeps text in a column of any declared type, and the rules touch only text
// values. Triggers, foreign keys and checks are left out: the
// engine only reads.
#pragma once

#include <string>

namespace torvane {

// Writes the converted copy of `fromPath` to `toPath` (replacing it only once
// the copy is whole). Raises RaisedError naming the table on failure, among
// others when rows that differ only in letter case or trailing blanks break
// a unique constraint under the server's rules.
void convertSqliteDatabase(const std::string& fromPath, const std::string& toPath);

}  // namespace torvane

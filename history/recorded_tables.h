// The rows a history keeps: of each CRM table the visibility statements read,
// the columns they read and nothing else, with the key that names a row.
//
// In the history file each table T is kept as T_versions: those columns,
// text compared under the server's rules (collation TSQL) as in the CRM
// database, plus valid_from and valid_until, the ids of the recording that
// first saw the row and of the one that saw it change or go (NULL while it is
// current). A view named T in the file shows the versions valid at the
// recording that the reading connection's function torvane_as_of() names, so
// that the live statements run unchanged. Beside them: recording(id,
// taken_at, changes), ids rising with the time (UTC seconds), and meta(name,
// value): format, server, database, and the count of row versions.
#pragma once

#include <string>
#include <vector>

namespace torvane::history {

enum class ColumnKind { Text, Integer, Date };

struct RecordedColumn {
    const char* name;
    const char* declared;  // the type as the CRM schema declares it
    ColumnKind kind;
};

struct RecordedTable {
    const char* name;
    std::vector<RecordedColumn> columns;
    std::vector<const char*> key;  // leading columns of `columns`
    // The history's indexes besides the key, each a list of columns with the
    // recordings a row is valid between (valid_from, valid_until) after those
    // a statement seeks by, and after them any it reads besides.
    std::vector<std::vector<const char*>> indexes;
    // The CRM schema's own indexes besides the key, as it declares them: a
    // copy of the table as it stood at a recording is made with these.
    std::vector<std::vector<const char*>> crmIndexes;
};

// userinfo, usersecurity, seccodes, secrights and plugin, in that order.
const std::vector<RecordedTable>& recordedTables();

// "a, b, c": the table's columns, each prefixed with `prefix`.
std::string columnList(const RecordedTable& table, const std::string& prefix = {});

}  // namespace torvane::history

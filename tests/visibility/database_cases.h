// What the tests that run one check over many databases share: the table of
// databases (a name and the script that makes it), the CRM schema with a
// fixture's rows, and sets and maps that compare text as the server does.
#pragma once

#include <ostream>
#include <string>

#include "database/tsql_collation.h"
#include "demo/crm_schema.h"
#include "tests/visibility/fixture_db.h"
#include "visibility/routes.h"

namespace torvane::testing {

// One database of a parameterised test: its name in the test's and the
// whole script, schema and rows.
struct DatabaseCase {
    const char* name;
    std::string (*script)();
};

inline void PrintTo(const DatabaseCase& db, std::ostream* out) {
    *out << db.name;
}

// The schema users have with the rows of a fixture file.
inline std::string withSchema(const std::string& rowsFile) {
    return std::string(crmSchema()) + "\n" + readTextFile(rowsFile);
}

// Groups and users compared as the server compares text.
struct TsqlLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return tsqlCompare(a, b) < 0;
    }
    bool operator()(const GroupKey& a, const GroupKey& b) const {
        const int f = tsqlCompare(a.family, b.family);
        return f != 0 ? f < 0 : tsqlCompare(a.name, b.name) < 0;
    }
};

}  // namespace torvane::testing

/*
 * Builds throwaway SQLite databases from script files and renders query results as plain text.
 * openScriptDatabase reads a script, writes the database inside the caller's TempDir and opens a
 * connection to it; rowsOf then runs a query there and turns each field into text through
 * cellText. The directory has to outlive the connection, because the database file lies inside it.
 */
#include "tests/visibility/fixture_db.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "database/sqlite_script.h"

namespace torvane::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so it needs a
    // writable buffer, and path_ takes the finished name only on success.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/torvane-queries-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code remove_all reports a failure instead of throwing it; an exception leaving
    // a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::unique_ptr<Connection> openScriptDatabase(const std::string& scriptPath, const TempDir& dir,
                                               const std::string& name) {
    const std::string file = dir.path() + "/" + name + ".sqlite";
    buildSqliteDatabaseFromScript(readTextFile(scriptPath), file);
    auto conn = createConnection();
    conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file + ";Initial Catalog=fixture");
    return conn;
}

std::string cellText(const FieldValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                return "NULL";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                // The prefix keeps a double apart from an integer: 3 gives "double:3.000000" here
                // but "3" as int64_t.
                return "double:" + std::to_string(v);
            } else {
                char buf[40];
                std::snprintf(buf, sizeof buf, "{%04d-%02d-%02d %02d:%02d:%02d}", v.year, v.month,
                              v.day, v.hour, v.minute, v.second);
                return buf;
            }
        },
        value);
}

std::vector<std::string> rowsOf(Connection& conn, const std::string& query) {
    std::vector<std::string> rows;
    auto rs = conn.Execute(query);
    while (!rs->atEOF()) {
        std::string row;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            if (i > 0) row += '|';
            row += cellText(rs->Fields(i));
        }
        rows.push_back(row);
        rs->MoveNext();
    }
    return rows;
}

}  // namespace torvane::testing

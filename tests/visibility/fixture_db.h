// Runs query texts on a SQLite file built from a T-SQL script and gives the
// rows back as plain texts, so that tests compare them with answers written out
// by hand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/database.h"

namespace torvane::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::string readTextFile(const std::string& path);

// Builds `scriptPath` into `dir`/name.sqlite and opens it through the real client.
std::unique_ptr<Connection> openScriptDatabase(const std::string& scriptPath, const TempDir& dir,
                                               const std::string& name);

// A database built from a script for a whole test suite: made in the suite's
// SetUpTestSuite, dropped in its TearDownTestSuite; the connection closes
// before its folder goes.
class SuiteDatabase {
  public:
    SuiteDatabase(const std::string& scriptPath, const std::string& name)
        : conn_(openScriptDatabase(scriptPath, dir_, name)) {}
    Connection& conn() const { return *conn_; }

  private:
    TempDir dir_;
    std::unique_ptr<Connection> conn_;
};

// A field as test text: NULL as "NULL", dates in braces "{2004-02-05 14:03:09}".
std::string cellText(const FieldValue& value);

// Every row of the result, its fields (by position) joined with "|".
std::vector<std::string> rowsOf(Connection& conn, const std::string& query);

}  // namespace torvane::testing

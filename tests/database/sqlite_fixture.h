// A small database for the embedded engine, built by the script builder in a
// fresh temporary directory, and helpers to read results.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/sqlite_script.h"
#include "temp_dir.h"

namespace torvane::testing {

inline std::string sqliteConnectionString(const std::string& path) {
    return "Provider=sqloledb;Data Source=sqlite:" + path +
           ";Initial Catalog=crm;User Id=sysdba;Password=secret";
}

class SqliteDatabase {
  public:
    explicit SqliteDatabase(const std::string& script) : path_(dir_.file("db.sqlite")) {
        buildSqliteDatabaseFromScript(script, path_);
        connection_ = createConnection();
        connection_->Open(sqliteConnectionString(path_));
    }
    Connection& connection() { return *connection_; }
    const std::string& path() const { return path_; }

    // Every row's fields as text joined by '|' ("NULL" for a null, "D:" and ISO text for a date).
    std::vector<std::string> rows(const std::string& sql);

  private:
    TempDir dir_;
    std::string path_;
    std::unique_ptr<Connection> connection_;
};

std::string fieldText(const FieldValue& value);
std::vector<std::string> rowsOf(Recordset& rs);

// The raised error's number, or 0 when `f` raises nothing.
int32_t raisedNumber(const std::function<void()>& f, std::string* description = nullptr);

}  // namespace torvane::testing

// A history held by the test: each recording is a small CRM database of its
// own, built from the schema and the rows the test gives for that moment, and
// openAsOf opens it through the real client, so that every statement of the
// live questions runs on the tables as they stood.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/sqlite_script.h"
#include "demo/crm_schema.h"
#include "history/history_source.h"
#include "tests/visibility/fixture_db.h"

namespace torvane::testing {

// The rows of the five tables as T-SQL value lists, "('U1', 'amy', 'Adams', 'Amy')".
struct CrmRows {
    std::vector<std::string> userinfo;      // userid, username, lastname, firstname
    std::vector<std::string> usersecurity;  // userid, usercode, type
    std::vector<std::string> secrights;     // accessid, seccodeid
    std::vector<std::string> seccodes;      // seccodeid, seccodetype, seccodedesc
    std::vector<std::string> plugin;        // pluginid, Type, family, name, userid

    std::string script() const {
        std::string s(crmSchema());
        const auto insert = [&](const char* into, const std::vector<std::string>& rows) {
            if (rows.empty()) return;
            s += std::string("\nINSERT INTO ") + into + " VALUES\n";
            for (std::size_t i = 0; i < rows.size(); ++i) s += (i ? ",\n  " : "  ") + rows[i];
            s += "\nGO\n";
        };
        insert("sysdba.userinfo (userid, username, lastname, firstname)", userinfo);
        insert("sysdba.usersecurity (userid, usercode, type)", usersecurity);
        insert("sysdba.secrights (accessid, seccodeid)", secrights);
        insert("sysdba.seccodes (seccodeid, seccodetype, seccodedesc)", seccodes);
        insert("sysdba.plugin (pluginid, Type, family, name, userid)", plugin);
        return s;
    }
};

inline void erase(std::vector<std::string>& rows, const std::string& row) {
    std::erase(rows, row);
}

inline void replace(std::vector<std::string>& rows, const std::string& row, const std::string& by) {
    for (auto& r : rows)
        if (r == row) r = by;
}

class FakeHistory : public history::HistorySource {
  public:
    // A recording taken at `takenAt` (UTC seconds) of `rows`.
    void record(int64_t takenAt, const CrmRows& rows) {
        const std::string script = rows.script();
        history::RecordingInfo info;
        info.id = static_cast<int64_t>(files_.size()) + 1;
        info.takenAt = takenAt;
        info.changes = script == lastScript_ ? 0 : 1;
        const std::string file = dir_.path() + "/r" + std::to_string(info.id) + ".sqlite";
        buildSqliteDatabaseFromScript(script, file);
        recordings_.push_back(info);
        files_.push_back(file);
        lastScript_ = script;
    }

    std::vector<history::RecordingInfo> recordings() override { return recordings_; }

    std::unique_ptr<Connection> openAsOf(const history::RecordingInfo& recording) override {
        ++opened_;
        auto conn = createConnection();
        conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + files_.at(recording.id - 1) +
                   ";Initial Catalog=fixture");
        return conn;
    }

    // The file of a recording, for a test to open as a live database.
    const std::string& fileOf(std::size_t index) const { return files_.at(index); }
    int opened() const { return opened_; }

  private:
    TempDir dir_;
    std::vector<history::RecordingInfo> recordings_;
    std::vector<std::string> files_;
    std::string lastScript_;
    int opened_ = 0;
};

}  // namespace torvane::testing

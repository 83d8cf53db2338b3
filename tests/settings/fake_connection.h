// An in-memory database connection whose Open succeeds or fails as a test
// scripts it, recording every connection string it was given.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "database/database.h"
#include "settings/config.h"

namespace torvane::testing {

// Lets a test script a connection and inspect what was done to it. The log belongs to the test,
// and each FakeConnection made by the factory keeps a reference to it, so the log must outlive
// them all. Open takes the next outcome from the front of the queue and succeeds when none is
// left; counts and strings collect over all connections that share the log.
struct ConnectionLog {
    std::deque<bool> outcomes;  // next Open results; success once empty
    std::string failureText =
        "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist "
        "or access denied.";
    std::vector<std::string> opened;  // every connection string passed to Open
    int created = 0;
    int closes = 0;
    bool echoConnectionString = false;  // a careless client quoting the string back
};

class FakeConnection final : public Connection {
  public:
    explicit FakeConnection(ConnectionLog& log) : log_(log) { ++log_.created; }
    void Close() override {
        // Closing a closed connection raises an error, so callers that do not check the state
        // first are noticed.
        if (!open_)
            throw RaisedError(3704, "ADODB.Connection",
                              "Operation is not allowed when the object is closed.");
        open_ = false;
        ++log_.closes;
    }
    void Open(const std::string& connectionString, const std::string& user,
              const std::string& password, int32_t options) override {
        // Recorded before the outcome is known, so failed attempts are listed too.
        log_.opened.push_back(connectionString);
        bool ok = true;
        if (!log_.outcomes.empty()) {
            ok = log_.outcomes.front();
            log_.outcomes.pop_front();
        }
        // Everything must travel in the connection string: a separate user, password or other
        // option is refused.
        if (!user.empty() || !password.empty() || options != -1)
            throw RaisedError(3001, "ADODB.Connection", "unexpected Open arguments");
        if (!ok) {
            std::string text = log_.failureText;
            if (log_.echoConnectionString) text += " (" + connectionString + ")";
            // The cast is needed because the code exceeds the positive range of int32_t.
            throw RaisedError(static_cast<int32_t>(0x80004005),
                              "Microsoft OLE DB Provider for SQL Server", text);
        }
        open_ = true;
    }
    bool isOpen() const override { return open_; }
    std::unique_ptr<Recordset> Execute(const std::string&) override {
        throw RaisedError(3704, "ADODB.Connection", "not a real connection");
    }
    int32_t CommandTimeout() const override { return timeout_; }
    void setCommandTimeout(int32_t seconds) override { timeout_ = seconds; }

  private:
    ConnectionLog& log_;
    bool open_ = false;
    int32_t timeout_ = 30;
};

inline ConnectionFactory fakeConnections(ConnectionLog& log) {
    return [&log] { return std::make_unique<FakeConnection>(log); };
}

// Fails `failures` times, then succeeds.
inline void failTimes(ConnectionLog& log, int failures) {
    // Appends to the queue, so outcomes already waiting come first.
    for (int k = 0; k < failures; ++k) log.outcomes.push_back(false);
    log.outcomes.push_back(true);
}

}  // namespace torvane::testing

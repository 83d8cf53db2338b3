// A connection that passes every call to a real one, counting the queries by
// kind and failing them, or the opening, when a test asks. Shared by the
// behaviour tests and the Qt window's tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/raised_error.h"

namespace torvane::testing {

// Counts and, when asked, fails the queries that reach the real connection.
struct ConnectionSpy {
    int userListQueries = 0;
    int groupsQueries = 0;
    int userCodeQueries = 0;
    bool userCodesGone = false;  // the usercode query finds nobody, as after a user was deleted
    int timeoutsToRaise = 0;     // user-list queries still to fail with a time-out
    int opensToFail = 0;         // connection attempts still to fail, as with a server down
    int32_t initialTimeout = 0;  // when set, the command time-out of each new connection
    std::function<void()> onExecute;
    Connection* last = nullptr;
    std::vector<std::string> released;  // "conn" and "xlApp", in the order they went
};

class SpyConnection : public Connection {
  public:
    SpyConnection(std::unique_ptr<Connection> real, ConnectionSpy& spy)
        : real_(std::move(real)), spy_(spy) {
        spy_.last = this;
        if (spy_.initialTimeout > 0) real_->setCommandTimeout(spy_.initialTimeout);
    }
    ~SpyConnection() override {
        if (spy_.last == this) spy_.last = nullptr;
        spy_.released.push_back("conn");
    }
    void Close() override { real_->Close(); }
    void Open(const std::string& cs, const std::string& user, const std::string& password,
              int32_t options) override {
        if (spy_.opensToFail > 0) {
            --spy_.opensToFail;
            throw RaisedError(-2147467259, "Microsoft OLE DB Provider for SQL Server",
                              "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist "
                              "or access denied.");
        }
        real_->Open(cs, user, password, options);
    }
    bool isOpen() const override { return real_->isOpen(); }
    std::unique_ptr<Recordset> Execute(const std::string& commandText) override {
        if (spy_.onExecute) spy_.onExecute();
        if (commandText.find("groupCount") != std::string::npos) {
            ++spy_.userListQueries;
            if (spy_.timeoutsToRaise > 0) {
                --spy_.timeoutsToRaise;
                throw RaisedError(kErrQueryTimeout, "Microsoft OLE DB Provider for SQL Server",
                                  "Query timeout expired");
            }
        } else if (commandText.find("createUser") != std::string::npos) {
            ++spy_.groupsQueries;
        } else if (commandText.rfind("select us.usercode ", 0) == 0) {
            ++spy_.userCodeQueries;
            if (spy_.userCodesGone) return real_->Execute(commandText + " and 1 = 0");
        }
        return real_->Execute(commandText);
    }
    int32_t CommandTimeout() const override { return real_->CommandTimeout(); }
    void setCommandTimeout(int32_t seconds) override { real_->setCommandTimeout(seconds); }
    SqlDialect dialect() const override { return real_->dialect(); }

  private:
    std::unique_ptr<Connection> real_;
    ConnectionSpy& spy_;
};

// A failure of the database as it arrives, with every part a handler must
// pass on unchanged.
inline RaisedError networkFailure() {
    return RaisedError(-2147467259, "Microsoft OLE DB Provider for SQL Server",
                       "[DBNETLIB][ConnectionRead (recv()).]General network error.", "adohelp.chm",
                       1240640);
}

inline bool sameError(const RaisedError& a, const RaisedError& b) {
    return a.number() == b.number() && a.source() == b.source() &&
           a.description() == b.description() && a.helpFile() == b.helpFile() &&
           a.helpContext() == b.helpContext();
}

}  // namespace torvane::testing

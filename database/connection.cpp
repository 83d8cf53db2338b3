/*
 * Implements the client connection as a thin layer over one owned engine. Open parses the
 * connection string, checks the provider name, collects the log-in target and lets the data
 * source's prefix or the installed driver decide which engine is built. From then on commands go
 * straight to that engine with the connection's current time-out. Holding an engine is what being
 * open means: Close releases it, after which commands raise until Open succeeds again. A
 * connection can also start out open, over an engine the caller made.
 */
#include <array>

#include "database/connection_string.h"
#include "database/database.h"
#include "database/database_engine.h"
#include "database/database_errors.h"
#ifndef _WIN32
#include "database/freetds_login.h"
#endif
#include "database/odbc_connection_string.h"
#include "database/odbc_engine.h"
#include "database/sqlite_engine.h"
#include "database/tsql_tokenizer.h"
#include "text/case_fold.h"

namespace torvane {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The first of the synonyms that the string sets.
std::string firstValue(const Pairs& pairs, std::initializer_list<std::string_view> keys) {
    // The order of `keys` decides, not the order in the string: with "Server=b;Data Source=a" and
    // Data Source listed first, the result is "a". If a key is repeated, its first occurrence
    // wins, even with an empty value.
    for (auto key : keys)
        for (const auto& [k, v] : pairs)
            if (text::equalsNoCase(k, key)) return v;
    return {};
}

// The empty name stands for a string without a Provider and is accepted. The name is only checked
// here; it plays no part in choosing the engine.
bool knownProvider(std::string_view provider) {
    static constexpr std::array<std::string_view, 9> kProviders = {
        "",          "sqloledb",   "sqloledb.1",   "sqlncli", "sqlncli10",
        "sqlncli11", "msoledbsql", "msoledbsql19", "msdasql"};
    for (auto p : kProviders)
        if (text::equalsNoCase(provider, p)) return true;
    return false;
}

// Everything else counts as no, including an absent key, so certificate trust has to be asked for
// explicitly.
bool isYes(std::string_view value) {
    return text::equalsNoCase(value, "yes") || text::equalsNoCase(value, "true") || value == "1";
}

[[noreturn]] void raiseClosed() {
    raiseDatabaseError(kErrObjectClosed, "Operation is not allowed when the object is closed.");
}

// `engine_` is the whole open or closed state: null means closed. No separate flag has to be kept
// in step with it.
class ClientConnection : public Connection {
  public:
    ClientConnection() = default;
    explicit ClientConnection(std::unique_ptr<DatabaseEngine> engine)
        : engine_(std::move(engine)) {}

    void Close() override {
        if (!engine_) raiseClosed();
        // Destroying the engine is what closes the connection. The time-out stays and applies
        // again after a later Open.
        engine_.reset();
    }

    void Open(const std::string& connectionString, const std::string& user,
              const std::string& password, int32_t) override {
        if (engine_)
            raiseDatabaseError(kErrObjectOpen, "Operation is not allowed when the object is open.");
        Pairs pairs = parseConnectionString(connectionString);
        std::string provider = firstValue(pairs, {"Provider"});
        if (!knownProvider(provider))
            raiseDatabaseError(kErrProviderNotFound,
                               "Provider cannot be found. It may not be properly installed.");
        SqlServerTarget target;
        target.dataSource =
            firstValue(pairs, {"Data Source", "Server", "Address", "Addr", "Network Address"});
        target.database = firstValue(pairs, {"Initial Catalog", "Database"});
        // An empty argument means "not given", so passing an empty user or password cannot blank
        // out one that the string sets.
        target.user = user.empty() ? firstValue(pairs, {"User Id", "UID", "User"}) : user;
        target.password = password.empty() ? firstValue(pairs, {"Password", "PWD"}) : password;
        target.trustServerCertificate =
            isYes(firstValue(pairs, {"TrustServerCertificate", "Trust Server Certificate"}));
        const int32_t loginTimeout = connectTimeout(firstValue(pairs, {"Connect Timeout"}));
        try {
            // If this throws, the assignment never happens: the connection stays closed and Open
            // can be tried again.
            engine_ = openEngine(target, loginTimeout);
        } catch (const RaisedError& e) {
            // Number, source and help fields pass through unchanged, so callers can still test for
            // them; only the description is rewritten, because a driver may quote the log-in
            // string in it.
            throw RaisedError(e.number(), e.source(), scrubSecret(e.description(), target.password),
                              e.helpFile(), e.helpContext());
        }
    }

    bool isOpen() const override { return engine_ != nullptr; }

    std::unique_ptr<Recordset> Execute(const std::string& commandText) override {
        if (!engine_) raiseClosed();
        return engine_->execute(commandText, timeout_);
    }

    void ExecuteEachRow(const std::string& commandText,
                        const std::function<void(const Recordset&)>& row) override {
        if (!engine_) raiseClosed();
        engine_->executeEachRow(commandText, timeout_, row);
    }

    // Unlike the commands, this and dialect() answer on a closed connection too, with the defaults
    // of the base class.
    int concurrentReads() const override { return engine_ ? engine_->concurrentReads() : 1; }

    std::vector<std::unique_ptr<Recordset>> ExecuteTogether(
        const std::vector<std::string>& commandTexts) override {
        if (!engine_) raiseClosed();
        return engine_->executeTogether(commandTexts, timeout_);
    }

    int32_t CommandTimeout() const override { return timeout_; }

    void setCommandTimeout(int32_t seconds) override {
        // Zero passes, as it means no limit.
        if (seconds < 0)
            raiseDatabaseError(kErrInvalidArgument,
                               "Arguments are of the wrong type, are out of acceptable range, or "
                               "are in conflict with one another.");
        timeout_ = seconds;
    }

    SqlDialect dialect() const override {
        return engine_ ? engine_->dialect() : SqlDialect::TransactSql;
    }

  private:
    // Seconds a log-in may take, from the string's "Connect Timeout"; the
    // program sets none, and the client's default holds.
    static int32_t connectTimeout(const std::string& value) {
        if (value.empty()) return kDefaultLoginTimeoutSeconds;
        int32_t seconds = 0;
        for (char c : value) {
            // The limit is tested before the next digit is added, so the value never exceeds
            // 100000 * 10 + 9 = 1000009 and cannot overflow. "1000009" is still accepted,
            // "1000010" is refused at its last digit. Signs and blanks raise as well.
            if (c < '0' || c > '9' || seconds > 100000)
                raiseDatabaseError(
                    kErrInvalidArgument,
                    "Connect Timeout must be a number of seconds, not \"" + value + "\".");
            seconds = seconds * 10 + (c - '0');
        }
        return seconds;
    }

    static std::unique_ptr<DatabaseEngine> openEngine(const SqlServerTarget& target,
                                                      int32_t loginTimeout) {
        // "sqlite:PATH" is the embedded engine; a file database has no logins.
        if (text::startsWithNoCase(target.dataSource, "sqlite:"))
            return openSqliteEngine(target.dataSource.substr(7));
        // "odbc:STRING" hands a complete ODBC connection string to the driver
        // manager, for data sources other than SQL Server (the tests use it
        // with the SQLite ODBC driver); user and password are added when set.
        if (text::startsWithNoCase(target.dataSource, "odbc:")) {
            std::string raw = target.dataSource.substr(5);
            // Separates the caller's last pair from what is appended: "DSN=x" with a user becomes
            // "DSN=x;UID=...;". The database and the certificate setting of the target are not
            // used on this path; they belong in the raw string.
            if (!raw.empty() && raw.back() != ';') raw += ';';
            if (!target.user.empty()) raw += "UID=" + quoteOdbcValue(target.user) + ";";
            if (!target.password.empty()) raw += "PWD=" + quoteOdbcValue(target.password) + ";";
            return connectOdbcEngine(raw, target.password, loginTimeout);
        }
        // Reached only when neither prefix matched, so the data source is now taken as a server
        // name.
        const OdbcDriver driver = chooseSqlServerDriver();
#ifndef _WIN32
        // Windows never chooses FreeTDS: its own drivers check certificates.
        if (driver.kind == OdbcDriver::FreeTds)
            return connectFreeTds(target, driver, kSystemCertificateAuthorities, loginTimeout);
#endif
        return connectOdbcEngine(odbcConnectionString(target, driver), target.password,
                                 loginTimeout);
    }

    std::unique_ptr<DatabaseEngine> engine_;
    int32_t timeout_ = 30;
};

}  // namespace

std::unique_ptr<Connection> createConnection() {
    return std::make_unique<ClientConnection>();
}

// Open from the start, but otherwise an ordinary connection: after Close, Open may replace the
// engine with one chosen from a string.
std::unique_ptr<Connection> connectionOver(std::unique_ptr<DatabaseEngine> engine) {
    return std::make_unique<ClientConnection>(std::move(engine));
}

}  // namespace torvane

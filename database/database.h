// The database client as the program sees it: one connection, forward-only
// recordsets, field values that are text, numbers, dates or null. Failures
// are RaisedError; a command past its time-out raises kErrQueryTimeout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <variant>

#include "database/raised_error.h"

namespace torvane {

struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct Null {
    friend bool operator==(const Null&, const Null&) = default;
};

// A field's value; `Null` for a NULL column.
using FieldValue = std::variant<Null, std::string, int64_t, double, DateTime>;

inline bool isNull(const FieldValue& v) {
    return std::holds_alternative<Null>(v);
}

// The language an engine reads. Both read the server's T-SQL; the embedded
// engine also reads statements written for it, which a query may use where the
// server's text would make it slow.
enum class SqlDialect { TransactSql, EmbeddedSqlite };

class Recordset {
  public:
    virtual ~Recordset() = default;
    // True once the cursor has moved past the last row (at once for an empty result).
    virtual bool atEOF() const = 0;
    virtual void MoveNext() = 0;
    virtual int fieldCount() const = 0;
    // By column name, matched without regard to letter case; an unknown name raises.
    virtual const FieldValue& Fields(std::string_view name) const = 0;
    // By position from 0; a position out of range raises.
    virtual const FieldValue& Fields(int position) const = 0;
};

class Connection {
  public:
    virtual ~Connection() = default;
    // Raises when the connection is not open.
    virtual void Close() = 0;
    // `connectionString` in the provider form "Provider=...;Data Source=...;...".
    // user and password arguments, when not empty, override those of the string.
    virtual void Open(const std::string& connectionString, const std::string& user = {},
                      const std::string& password = {}, int32_t options = -1) = 0;
    virtual bool isOpen() const = 0;
    virtual std::unique_ptr<Recordset> Execute(const std::string& commandText) = 0;
    // Runs `commandText` and hands each row to `row` as it comes, on a
    // recordset positioned on that row and valid during the call only: for
    // long answers read once, which then need no memory for all their rows.
    // Unlike Execute, a failure (a time-out too) may come after rows were
    // handed on. `row` must not use this connection. By default Execute's
    // rows, one by one.
    virtual void ExecuteEachRow(const std::string& commandText,
                                const std::function<void(const Recordset&)>& row) {
        for (auto rs = Execute(commandText); !rs->atEOF(); rs->MoveNext()) row(*rs);
    }
    // How many statements ExecuteTogether reads at the same time: 1 where
    // they would only run one after another.
    virtual int concurrentReads() const { return 1; }
    // Runs each of `commandTexts` and hands back their rows in the same
    // order, each whole as Execute gives it: an answer read in parts. Where
    // concurrentReads() says so, the parts are read at the same time, each
    // but the first over a read-only connection of its own to the same data,
    // opened for the call; a change to the data while they run may reach
    // some parts and not others. A failure of any part raises, once every
    // part has ended. By default Execute's, one after another.
    virtual std::vector<std::unique_ptr<Recordset>> ExecuteTogether(
        const std::vector<std::string>& commandTexts) {
        std::vector<std::unique_ptr<Recordset>> parts;
        for (const auto& text : commandTexts) parts.push_back(Execute(text));
        return parts;
    }
    // Seconds a command may run; 30 for a new connection. 0 means no limit.
    virtual int32_t CommandTimeout() const = 0;
    virtual void setCommandTimeout(int32_t seconds) = 0;
    // What the open engine reads besides T-SQL. A connection that does not know
    // its engine answers TransactSql, which every engine runs.
    virtual SqlDialect dialect() const { return SqlDialect::TransactSql; }
};

// The real client: the engine is chosen at Open by the Data Source
// ("sqlite:PATH" for the embedded engine, anything else is SQL Server over ODBC).
std::unique_ptr<Connection> createConnection();

}  // namespace torvane

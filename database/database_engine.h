// What a connection needs of an engine once it is open: run one command within
// a time limit and hand back its rows. Closing is releasing the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/database.h"

namespace torvane {

class DatabaseEngine {
  public:
    virtual ~DatabaseEngine() = default;
    // timeoutSeconds 0 means no limit; past the limit raises kErrQueryTimeout.
    virtual std::unique_ptr<Recordset> execute(const std::string& commandText,
                                               int32_t timeoutSeconds) = 0;
    // Connection::ExecuteEachRow; by default execute's rows, one by one.
    virtual void executeEachRow(const std::string& commandText, int32_t timeoutSeconds,
                                const std::function<void(const Recordset&)>& row) {
        for (auto rs = execute(commandText, timeoutSeconds); !rs->atEOF(); rs->MoveNext()) row(*rs);
    }
    // Connection::concurrentReads and ExecuteTogether; by default one after another.
    virtual int concurrentReads() const { return 1; }
    virtual std::vector<std::unique_ptr<Recordset>> executeTogether(
        const std::vector<std::string>& commandTexts, int32_t timeoutSeconds) {
        std::vector<std::unique_ptr<Recordset>> parts;
        for (const auto& text : commandTexts) parts.push_back(execute(text, timeoutSeconds));
        return parts;
    }
    virtual SqlDialect dialect() const { return SqlDialect::TransactSql; }
};

// A connection already open on `engine`, as the real client is once Open has
// chosen its engine: for engines a program opens itself.
std::unique_ptr<Connection> connectionOver(std::unique_ptr<DatabaseEngine> engine);

}  // namespace torvane

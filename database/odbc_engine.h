// SQL Server (or any ODBC data source) through the unixODBC driver manager.
// Commands go out as UTF-16 and text comes back wide, converted to UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "database/database_engine.h"

namespace torvane {

// The error number for a diagnostic's SQLSTATE: the time-out states HYT00 and
// HYT01 raised by a command are kErrQueryTimeout, and so are the cancel states
// HY008 and 57014 of a command that had run past its time limit (drivers that
// leave the limit to the server report its cancel); syntax and access rule
// states (42xxx, 37000) are the command-text error; everything else, including
// a time-out while logging in, is the unspecified failure.
int32_t odbcErrorNumber(std::string_view sqlState, bool duringCommand, bool pastTimeLimit = false);

// Seconds a log-in may take unless the connection string says otherwise.
inline constexpr int32_t kDefaultLoginTimeoutSeconds = 15;

// Connects with a complete ODBC connection string. `secret` (the password) is
// scrubbed from every diagnostic surfaced, at connect time and later. The
// log-in gives up after `loginTimeoutSeconds` (0: the driver's own limit).
std::unique_ptr<DatabaseEngine> connectOdbcEngine(
    const std::string& odbcConnectionString, const std::string& secret,
    int32_t loginTimeoutSeconds = kDefaultLoginTimeoutSeconds);

}  // namespace torvane

// Turning the provider connection string ("Provider=sqloledb;Data Source=...;
// Initial Catalog=...;User Id=...;Password=...") into an ODBC connection string
// for a SQL Server driver on this machine.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

struct SqlServerTarget {
    std::string dataSource;  // host, host,port, host\instance or tcp:host,port
    std::string database;
    std::string user;
    std::string password;
};

struct OdbcDriver {
    enum Kind { FreeTds, Microsoft } kind = FreeTds;
    // As written after "DRIVER=": a registered name in braces or a library path.
    std::string name;
};

// A value written so that the driver manager reads it back unchanged: in braces,
// with '}' doubled, when it holds ';', '{', '}', '=' or edge blanks.
std::string quoteOdbcValue(std::string_view value);

std::string odbcConnectionString(const SqlServerTarget& target, const OdbcDriver& driver);

// The driver to use: Microsoft's "ODBC Driver 18 for SQL Server" (or 17) when
// the driver manager lists it, else FreeTDS by its registered name, else
// FreeTDS by the library path.
OdbcDriver chooseSqlServerDriver();

}  // namespace torvane

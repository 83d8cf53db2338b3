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
    // The administrator's opt-in to accept the server's certificate unchecked.
    bool trustServerCertificate = false;
};

struct OdbcDriver {
    enum Kind { FreeTds, Microsoft } kind = FreeTds;
    // As written after "DRIVER=": a registered name in braces or a library path.
    std::string name;
};

// A value written so that the driver manager reads it back unchanged: in braces,
// with '}' doubled, when it holds ';', '{', '}', '=' or edge blanks.
std::string quoteOdbcValue(std::string_view value);

// For FreeTDS, unless the target trusts the certificate as it is, the string
// names the configuration section kFreeTdsSection instead of the server; the
// section (freeTdsConfiguration) holds the address and the certificate check.
std::string odbcConnectionString(const SqlServerTarget& target, const OdbcDriver& driver);

// FreeTDS checks a server's certificate only against authorities named in its
// own configuration, and reads that only for a server given by section name.
inline constexpr const char* kFreeTdsSection = "torvane-sql-server";

// The system's certificate authorities on Debian and its derivatives.
inline constexpr const char* kSystemCertificateAuthorities = "/etc/ssl/certs/ca-certificates.crt";

// The section kFreeTdsSection for `target`: its host, port or instance,
// encryption required, the certificate checked against `authoritiesFile` and
// the host name. Raises when the server name holds a line break or another
// control character, which would end the setting.
std::string freeTdsConfiguration(const SqlServerTarget& target, const std::string& authoritiesFile);

// The driver to use: Microsoft's "ODBC Driver 18 for SQL Server" (or 17) when
// the driver manager lists it, else FreeTDS by its registered name, else
// FreeTDS by its library path.
OdbcDriver chooseSqlServerDriver();

// Where this system's FreeTDS package puts the driver: the multiarch library
// folder of the architecture built for.
std::string freeTdsLibraryPath();

// Whether a driver's diagnostic says the server's certificate failed the check.
bool isUntrustedCertificateFailure(std::string_view diagnostic);

}  // namespace torvane

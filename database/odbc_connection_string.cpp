#include "database/odbc_connection_string.h"

#include "database/odbc_api.h"

#include <vector>

#include "database/odbc_handles.h"
#include "database/tsql_tokenizer.h"
#include "text/case_fold.h"

namespace torvane {

namespace {

bool containsNoCase(std::string_view text, std::string_view words) {
    for (size_t at = 0; at + words.size() <= text.size(); ++at)
        if (text::startsWithNoCase(text.substr(at), words)) return true;
    return false;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string quoteOdbcValue(std::string_view value) {
    bool edge = !value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                   value.front() == '\t' || value.back() == '\t');
    if (!edge && value.find_first_of(";{}=") == std::string_view::npos) return std::string(value);
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

std::string odbcConnectionString(const SqlServerTarget& target, const OdbcDriver& driver) {
    std::string out = "DRIVER=" + driver.name + ";";
    std::string_view source = trimmed(target.dataSource);
    if (driver.kind != OdbcDriver::FreeTds) {
        // These drivers read every form of the server name themselves.
        out += "SERVER=" + quoteOdbcValue(source) + ";";
    } else {
        if (text::startsWithNoCase(source, "tcp:")) source.remove_prefix(4);
        std::string host(trimmed(source));
        std::string port;
        if (size_t comma = host.find(','); comma != std::string::npos) {
            port = std::string(trimmed(std::string_view(host).substr(comma + 1)));
            host = std::string(trimmed(std::string_view(host).substr(0, comma)));
        }
        // The local-server shorthands are the server's own; FreeTDS needs a host name.
        std::string instance;
        if (size_t slash = host.find('\\'); slash != std::string::npos) {
            instance = host.substr(slash);
            host.resize(slash);
        }
        if (host == "." || text::equalsNoCase(host, "(local)") ||
            text::equalsNoCase(host, "(localdb)"))
            host = "localhost";
        out += "SERVER=" + quoteOdbcValue(host + instance) + ";";
        if (!port.empty()) out += "PORT=" + quoteOdbcValue(port) + ";";
    }
    if (!target.database.empty()) out += "DATABASE=" + quoteOdbcValue(target.database) + ";";
    out += "UID=" + quoteOdbcValue(target.user) + ";";
    out += "PWD=" + quoteOdbcValue(target.password) + ";";
    if (driver.kind != OdbcDriver::FreeTds) {
        // Encrypted, and the certificate checked, unless an administrator
        // chose to trust this server's certificate as it is. Driver 17 and the
        // built-in driver would not encrypt at all unless asked.
        out += "Encrypt=yes;";
        if (target.trustServerCertificate) out += "TrustServerCertificate=yes;";
    } else {
        // FreeTDS checks a certificate only against the authorities its own
        // configuration names; it encrypts whenever the server offers to.
        out += "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=request;";
    }
    return out;
}

OdbcDriver chooseSqlServerDriver() {
    std::vector<std::string> installed;
    OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    if (env) {
        SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0);
        SQLCHAR name[256], attributes[1024];
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (SQL_SUCCEEDED(SQLDrivers(env.get(), direction, name, sizeof name, &nameLength,
                                        attributes, sizeof attributes, &attributesLength))) {
            installed.emplace_back(reinterpret_cast<char*>(name));
            direction = SQL_FETCH_NEXT;
        }
    }
    return pickSqlServerDriver(installed);
}

OdbcDriver pickSqlServerDriver(const std::vector<std::string>& installed) {
    for (const char* preferred : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server"})
        for (const auto& n : installed)
            if (n == preferred) return {OdbcDriver::Microsoft, "{" + n + "}"};
#ifdef _WIN32
    // Every Windows carries this one, listed or not.
    return {OdbcDriver::Legacy, "{SQL Server}"};
#else
    for (const auto& n : installed)
        if (text::equalsNoCase(n, "FreeTDS")) return {OdbcDriver::FreeTds, "{" + n + "}"};
    return {OdbcDriver::FreeTds, freeTdsLibraryPath()};
#endif
}

std::string freeTdsLibraryPath() {
#ifdef _WIN32
    return {};
#else
    return TORVANE_ODBC_DRIVER_DIR "/libtdsodbc.so";
#endif
}

bool isUntrustedCertificateFailure(std::string_view diagnostic) {
    // OpenSSL's words, as the drivers on Linux pass them on, and the platform's
    // words on Windows.
    for (std::string_view words : {"certificate verify failed", "self signed certificate",
                                   "self-signed certificate", "authority that is not trusted"})
        if (containsNoCase(diagnostic, words)) return true;
    return false;
}

}  // namespace torvane

/*
 * Picks an installed SQL Server driver and writes the connection string in the keywords that
 * driver understands. The driver kind found by chooseSqlServerDriver decides the branch taken in
 * odbcConnectionString. When FreeTDS has to check the certificate, the string carries just a
 * section name, so the text made by freeTdsConfiguration must be in FreeTDS's configuration before
 * the connection is opened. Both FreeTDS routes take the server name apart with freeTdsAddress, so
 * they agree on host, port and instance. After a failed log-in, isUntrustedCertificateFailure
 * recognises a certificate problem by the wording of the diagnostic.
 */
#include "database/odbc_connection_string.h"

#include <sql.h>
#include <sqlext.h>

#include <vector>

#include "database/database_errors.h"
#include "database/odbc_handles.h"
#include "database/tsql_tokenizer.h"
#include "text/case_fold.h"

namespace torvane {

namespace {

// The bound adds to the position instead of subtracting the lengths: with words longer than text,
// an unsigned subtraction would wrap, while this loop simply does not run.
bool containsNoCase(std::string_view text, std::string_view words) {
    for (size_t at = 0; at + words.size() <= text.size(); ++at)
        if (text::startsWithNoCase(text.substr(at), words)) return true;
    return false;
}

// The result is a view into the caller's characters and must not outlive them.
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
    // Only the closing brace is doubled, because it alone could end the value early: p;w}1 becomes
    // {p;w}}1}.
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

namespace {

struct FreeTdsAddress {
    std::string host;
    std::string port;
    std::string instance;  // without the backslash
};

// Splits a server name into the parts FreeTDS takes as separate settings. For example,
// "tcp:db1\SALES, 1444" gives host db1, instance SALES and port 1444, and ".\SALES" gives host
// localhost with instance SALES.
FreeTdsAddress freeTdsAddress(std::string_view source) {
    source = trimmed(source);
    if (text::startsWithNoCase(source, "tcp:")) source.remove_prefix(4);
    FreeTdsAddress a;
    a.host = std::string(trimmed(source));
    // The port is copied out before the host is cut, as both come from the same string. The comma
    // goes before the backslash, or the port would end up inside the instance name.
    if (size_t comma = a.host.find(','); comma != std::string::npos) {
        a.port = std::string(trimmed(std::string_view(a.host).substr(comma + 1)));
        a.host = std::string(trimmed(std::string_view(a.host).substr(0, comma)));
    }
    if (size_t slash = a.host.find('\\'); slash != std::string::npos) {
        a.instance = a.host.substr(slash + 1);
        a.host.resize(slash);
    }
    // The local-server shorthands are the server's own; FreeTDS needs a host name.
    if (a.host == "." || text::equalsNoCase(a.host, "(local)") ||
        text::equalsNoCase(a.host, "(localdb)"))
        a.host = "localhost";
    return a;
}

}  // namespace

std::string freeTdsConfiguration(const SqlServerTarget& target,
                                 const std::string& authoritiesFile) {
    const FreeTdsAddress a = freeTdsAddress(target.dataSource);
    // These parts are written as lines of a configuration file. The cast to unsigned below keeps
    // UTF-8 bytes from 0x80 up from counting as negative, and so as control characters, where char
    // is signed.
    for (const std::string* part : {&a.host, &a.port, &a.instance})
        for (char c : *part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                raiseDatabaseError(kErrInvalidArgument,
                                   "The server name holds a control character (code " +
                                       std::to_string(static_cast<int>(c)) +
                                       "), which FreeTDS cannot take.");
    std::string out = std::string("[") + kFreeTdsSection + "]\n\thost = " + a.host + "\n";
    if (!a.port.empty()) out += "\tport = " + a.port + "\n";
    if (!a.instance.empty()) out += "\tinstance = " + a.instance + "\n";
    out += "\tencryption = require\n\tca file = " + authoritiesFile +
           "\n\tcheck certificate hostname = yes\n";
    return out;
}

// The driver name goes in unquoted because it already has its braces or is a plain path. The other
// values taken from the target pass through quoteOdbcValue, so a ';' in a password cannot start a
// new setting.
std::string odbcConnectionString(const SqlServerTarget& target, const OdbcDriver& driver) {
    std::string out = "DRIVER=" + driver.name + ";";
    if (driver.kind == OdbcDriver::Microsoft) {
        // This driver reads every form of the server name itself.
        out += "SERVER=" + quoteOdbcValue(trimmed(target.dataSource)) + ";";
    } else if (!target.trustServerCertificate) {
        // The address is in the section, with the authorities to check against.
        out += std::string("Servername=") + kFreeTdsSection + ";";
    } else {
        const FreeTdsAddress a = freeTdsAddress(target.dataSource);
        // The instance stays attached to the host, while the port has its own keyword: "db1,1444"
        // becomes SERVER=db1;PORT=1444;.
        out +=
            "SERVER=" + quoteOdbcValue(a.instance.empty() ? a.host : a.host + "\\" + a.instance) +
            ";";
        if (!a.port.empty()) out += "PORT=" + quoteOdbcValue(a.port) + ";";
    }
    if (!target.database.empty()) out += "DATABASE=" + quoteOdbcValue(target.database) + ";";
    out += "UID=" + quoteOdbcValue(target.user) + ";";
    out += "PWD=" + quoteOdbcValue(target.password) + ";";
    if (driver.kind == OdbcDriver::Microsoft) {
        // Encrypted, and the certificate checked, unless an administrator
        // chose to trust this server's certificate as it is. Driver 17 would
        // not encrypt at all unless asked.
        out += "Encrypt=yes;";
        if (target.trustServerCertificate) out += "TrustServerCertificate=yes;";
    } else {
        // Required, not requested: a machine in the middle could otherwise
        // answer that the server does not encrypt, and read the log-in.
        out += "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require;";
    }
    return out;
}

OdbcDriver chooseSqlServerDriver() {
    std::vector<std::string> installed;
    OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    if (env) {
        // ODBC requires the version to be declared on the environment before it is used to list
        // drivers.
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
    // The preferred names form the outer loop, so version 18 wins over 17 whatever order the
    // driver manager lists them in.
    for (const char* preferred : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server"})
        for (const auto& n : installed)
            if (n == preferred) return {OdbcDriver::Microsoft, "{" + n + "}"};
    for (const auto& n : installed)
        if (text::equalsNoCase(n, "FreeTDS")) return {OdbcDriver::FreeTds, "{" + n + "}"};
    // Also reached when no environment could be allocated, since the list is then empty.
    return {OdbcDriver::FreeTds, freeTdsLibraryPath()};
}

std::string freeTdsLibraryPath() {
    return TORVANE_ODBC_DRIVER_DIR "/libtdsodbc.so";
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

/*
 * Checks the texts built for the ODBC drivers and the error numbers made from their SQLSTATEs,
 * without opening a connection. Most tests run a table of inputs through one function and compare
 * the whole result, so the order and spelling of settings count. A FreeTDS target that checks the
 * certificate is covered by two tests: its connection string names a section, and
 * freeTdsConfiguration() supplies that section with the real address.
 */
#include "database/odbc_connection_string.h"

#include <gtest/gtest.h>

#include "database/odbc_engine.h"
#include "database/raised_error.h"

namespace torvane {
namespace {

const OdbcDriver kFreeTds{OdbcDriver::FreeTds, "{FreeTDS}"};
// A driver named by its path is written into the connection string as it is, without braces.
const OdbcDriver kFreeTdsPath{OdbcDriver::FreeTds, "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"};
const OdbcDriver kMicrosoft{OdbcDriver::Microsoft, "{ODBC Driver 18 for SQL Server}"};

// The fifth member of a target is the choice to trust the certificate; rows without it expect the
// check. An empty database drops the DATABASE setting, while an empty password still gives "PWD=".
// A value is put in braces when a semicolon, an equals sign, a brace or an outer space would be
// misread, and a closing brace inside is doubled: "p}w;{x" becomes "{p}}w;{x}".
TEST(OdbcConnectionString, ProviderSettingsBecomeDriverSettings) {
    struct Case {
        SqlServerTarget target;
        OdbcDriver driver;
        const char* expected;
    } cases[] = {
        // FreeTDS checking the certificate: the server is the configuration's section.
        {{"db1", "crm", "sa", "pw"},
         kFreeTds,
         "DRIVER={FreeTDS};Servername=torvane-sql-server;DATABASE=crm;UID=sa;PWD=pw;TDS_Version="
         "7.4;ClientCharset=UTF-8;Encryption=require;"},
        {{".", "", "sa", ""},
         kFreeTdsPath,
         "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so;Servername=torvane-sql-server;UID="
         "sa;PWD=;TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require;"},
        {{"db1", "my;db", " sa", "p}w;{x"},
         kFreeTds,
         "DRIVER={FreeTDS};Servername=torvane-sql-server;DATABASE={my;db};UID={ sa};PWD={p}}w;{x};"
         "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require;"},
        // FreeTDS trusting the certificate as it is: the server by name, still encrypted.
        {{"db1", "crm", "sa", "pw", true},
         kFreeTds,
         "DRIVER={FreeTDS};SERVER=db1;DATABASE=crm;UID=sa;PWD=pw;TDS_Version=7.4;ClientCharset=UTF-"
         "8;Encryption=require;"},
        {{"db1,1444", "crm", "sa", "pw", true},
         kFreeTds,
         "DRIVER={FreeTDS};SERVER=db1;PORT=1444;DATABASE=crm;UID=sa;PWD=pw;TDS_Version=7.4;"
         "ClientCharset=UTF-8;Encryption=require;"},
        {{"tcp:db1, 1444", "crm", "sa", "pw", true},
         kFreeTds,
         "DRIVER={FreeTDS};SERVER=db1;PORT=1444;DATABASE=crm;UID=sa;PWD=pw;TDS_Version=7.4;"
         "ClientCharset=UTF-8;Encryption=require;"},
        {{"db1\\SALES", "crm", "sa", "pw", true},
         kFreeTds,
         "DRIVER={FreeTDS};SERVER=db1\\SALES;DATABASE=crm;UID=sa;PWD=pw;TDS_Version=7.4;"
         "ClientCharset=UTF-8;Encryption=require;"},
        {{"(local)\\SQLEXPRESS", "crm", "sa", "pw", true},
         kFreeTds,
         "DRIVER={FreeTDS};SERVER=localhost\\SQLEXPRESS;DATABASE=crm;UID=sa;PWD=pw;TDS_Version=7.4;"
         "ClientCharset=UTF-8;Encryption=require;"},
        {{"tcp:db1,1444", "crm", "sa", "pw "},
         kMicrosoft,
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER=tcp:db1,1444;DATABASE=crm;UID=sa;PWD={pw "
         "};Encrypt=yes;"},
        {{"db1\\SALES", "crm", "sa", "a=b"},
         kMicrosoft,
         "DRIVER={ODBC Driver 18 for SQL "
         "Server};SERVER=db1\\SALES;DATABASE=crm;UID=sa;PWD={a=b};Encrypt=yes;"},
        // Trusting the certificate as it is: only where an administrator chose to.
        {{"db1", "crm", "sa", "pw", true},
         kMicrosoft,
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db1;DATABASE=crm;UID=sa;PWD=pw;Encrypt=yes;"
         "TrustServerCertificate=yes;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odbcConnectionString(c.target, c.driver), c.expected) << c.target.dataSource;
}

TEST(OdbcConnectionString, FreeTdsSectionHoldsTheAddressAndTheCheck) {
    // These lines must follow the address for each form of server name, so no spelling of the name
    // can lose the encryption or the host name check.
    const char* check =
        "\tencryption = require\n\tca file = /etc/ssl/certs/ca-certificates.crt\n"
        "\tcheck certificate hostname = yes\n";
    // The address is split into host and port or host and instance: " tcp:db1 , 1444 " loses its
    // prefix and spaces and gives host db1 and port 1444. "." and "(local)" both become localhost.
    struct Case {
        const char* dataSource;
        std::string address;
    } cases[] = {
        {"db1", "\thost = db1\n"},
        {"db1,1444", "\thost = db1\n\tport = 1444\n"},
        {" tcp:db1 , 1444 ", "\thost = db1\n\tport = 1444\n"},
        {"db1\\SALES", "\thost = db1\n\tinstance = SALES\n"},
        {"(local)\\SQLEXPRESS", "\thost = localhost\n\tinstance = SQLEXPRESS\n"},
        {".", "\thost = localhost\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            freeTdsConfiguration({c.dataSource, "crm", "sa", "pw"}, kSystemCertificateAuthorities),
            "[torvane-sql-server]\n" + c.address + check)
            << c.dataSource;
    // A line break would end the setting and start another.
    try {
        freeTdsConfiguration({"db1\n\tca file = /tmp/mine.pem", "crm", "sa", "pw"},
                             kSystemCertificateAuthorities);
        // Reached only when nothing was thrown; without it the test would pass although the name
        // was accepted.
        ADD_FAILURE() << "a server name with a line break was taken";
    } catch (const RaisedError& e) {
        EXPECT_NE(e.description().find("control character"), std::string::npos) << e.description();
    }
}

// The lone "}" shows the count: an opening brace, the doubled "}}" and a closing brace make
// "{}}}". An opening brace inside the value is not doubled.
TEST(OdbcConnectionString, BracesOnlyWhereNeeded) {
    EXPECT_EQ(quoteOdbcValue("plain value"), "plain value");
    EXPECT_EQ(quoteOdbcValue(""), "");
    EXPECT_EQ(quoteOdbcValue("}"), "{}}}");
    EXPECT_EQ(quoteOdbcValue("{a}"), "{{a}}}");
    EXPECT_EQ(quoteOdbcValue(" x"), "{ x}");
}

// The result depends on the drivers installed on the machine, so the test asks just for a name,
// and for a fitting one when the Microsoft driver is chosen.
TEST(OdbcConnectionString, ChoosesAnInstalledDriver) {
    OdbcDriver driver = chooseSqlServerDriver();
    EXPECT_FALSE(driver.name.empty());
    if (driver.kind == OdbcDriver::Microsoft) {
        EXPECT_NE(driver.name.find("SQL Server"), std::string::npos);
    }
}

// The same state can give different numbers. HYT00 is the time-out during a command but a general
// failure while connecting, and 57014 or HY008 needs the time limit to have passed as well. 08S01,
// a lost link, stays a general failure even past the limit, and so does an empty state.
TEST(OdbcErrorNumber, TimeoutStatesOfCommandsAreTheTimeoutNumber) {
    struct Case {
        const char* state;
        bool duringCommand;
        bool pastTimeLimit;
        int32_t number;
    } cases[] = {
        {"HYT00", true, false, kErrQueryTimeout},
        {"HYT01", true, false, kErrQueryTimeout},
        {"HYT00", false, false, static_cast<int32_t>(0x80004005)},
        // a cancel is the time-out only once the limit has passed
        {"57014", true, true, kErrQueryTimeout},
        {"HY008", true, true, kErrQueryTimeout},
        {"57014", true, false, static_cast<int32_t>(0x80004005)},
        {"HY008", true, false, static_cast<int32_t>(0x80004005)},
        {"08S01", true, true, static_cast<int32_t>(0x80004005)},
        {"42S02", true, false, static_cast<int32_t>(0x80040E14)},
        {"37000", true, false, static_cast<int32_t>(0x80040E14)},
        {"08001", false, false, static_cast<int32_t>(0x80004005)},
        {"28000", false, false, static_cast<int32_t>(0x80004005)},
        {"", true, false, static_cast<int32_t>(0x80004005)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odbcErrorNumber(c.state, c.duringCommand, c.pastTimeLimit), c.number)
            << c.state << " " << c.pastTimeLimit;
    // The signed reading of 0x80040E31: 2147749425 - 4294967296 = -2147217871. It pins the number
    // itself, since the table above compares with the constant by name.
    EXPECT_EQ(kErrQueryTimeout, -2147217871);
}

}  // namespace
}  // namespace torvane

// The ODBC engine through a real driver manager and driver: unixODBC with the
// SQLite ODBC driver, in a private ODBC configuration.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "database/database_errors.h"
#include "database/odbc_connection_string.h"
#include "odbc_private_config.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

using Rows = std::vector<std::string>;

constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
// The semicolon is deliberate: it separates settings in connection strings, so quoting and masking
// must both cope with it. A mask that stopped there would leave "Secret" behind, which the tests
// below look for.
constexpr const char* kPassword = "Sup3r;Secret";

// The message is copied before sqlite3_free() releases it. FAIL() returns from this function only,
// which is why it must return void; the caller goes on with the failure recorded.
void execOrDie(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "";
        sqlite3_free(message);
        FAIL() << text;
    }
}

class OdbcEngine : public ::testing::Test {
  protected:
    // A skip here also keeps the test body from running, so the tests may take the driver and the
    // table for granted.
    void SetUp() override {
        if (!std::filesystem::exists(kDriver)) GTEST_SKIP() << "the SQLite ODBC driver is missing";
        // The driver manager reads its configuration from here, never the user's.
        useOdbcConfigIn(dir);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // P1 has a value in each column, P2 has NULL in all but its key, and P3 brings text
        // outside ASCII and the last second of a year. The tests below rely on these values and on
        // the order of the keys.
        execOrDie(db,
                  "CREATE TABLE plugin (pluginid varchar(12), name varchar(64), Type int, "
                  "share real, createdate datetime, birthday date);"
                  "INSERT INTO plugin VALUES ('P1', 'Big accounts', 8, 0.5, "
                  "'2004-02-05 14:03:09', '1970-01-02');"
                  "INSERT INTO plugin VALUES ('P2', NULL, NULL, NULL, NULL, NULL);"
                  "INSERT INTO plugin VALUES ('P3', 'Grüße €', 8, 2.25, '2004-12-31 23:59:59', "
                  "'2004-12-31');");
        // Closed before the test starts, so that from then on the file is reached through the ODBC
        // driver alone.
        sqlite3_close(db);
    }

    // The double quotes around the data source keep its semicolons from ending the setting, and
    // those around the password do the same. What follows "odbc:" is a connection string of its
    // own; user and password stay outside it.
    std::string connectionString(const std::string& database) const {
        return "Provider=sqloledb;Data Source=\"odbc:DRIVER=" + std::string(kDriver) +
               ";Database=" + database + "\";User Id=admin;Password=\"" + kPassword + "\"";
    }

    // Must be declared before `path`, whose initialiser calls dir.file(): members are initialised
    // in the order of their declaration.
    TempDir dir;
    std::string path = dir.file("odbc.sqlite");
};

TEST_F(OdbcEngine, ReadsTypesNullsAndDates) {
    auto conn = createConnection();
    conn->Open(connectionString(path), "", "", -1);
    ASSERT_TRUE(conn->isOpen());
    auto rs = conn->Execute(
        "select pluginid, name, Type, share, createdate, birthday from plugin order by pluginid");
    EXPECT_EQ(rs->fieldCount(), 6);
    // Columns are found whatever the case of the name: "PLUGINID", "type" and "Share" differ from
    // the names in the table.
    EXPECT_EQ(std::get<std::string>(rs->Fields("PLUGINID")), "P1");
    EXPECT_EQ(std::get<int64_t>(rs->Fields("type")), 8);
    EXPECT_EQ(std::get<double>(rs->Fields("Share")), 0.5);
    EXPECT_EQ(std::get<DateTime>(rs->Fields("createdate")), (DateTime{2004, 2, 5, 14, 3, 9}));
    // A date without a time arrives as a DateTime at midnight. This one is fetched by index, which
    // counts from 0.
    EXPECT_EQ(std::get<DateTime>(rs->Fields(5)), (DateTime{1970, 1, 2, 0, 0, 0}));
    rs->MoveNext();
    // Starts at 1 because column 0, the key, is the one value of P2 that is not NULL.
    for (int i = 1; i < 6; ++i) EXPECT_TRUE(isNull(rs->Fields(i))) << i;
    rs->MoveNext();
    EXPECT_EQ(std::get<DateTime>(rs->Fields("createdate")), (DateTime{2004, 12, 31, 23, 59, 59}));
    rs->MoveNext();
    // The third move leaves the last of the three rows, and this is what sets the end.
    EXPECT_TRUE(rs->atEOF());
    conn->Close();
    EXPECT_FALSE(conn->isOpen());
}

TEST_F(OdbcEngine, TextTravelsAsUnicode) {
    auto conn = createConnection();
    conn->Open(connectionString(path));
    // The euro sign, U+20AC, lies outside Latin-1, so a conversion through one byte per character
    // could not bring it back.
    EXPECT_EQ(rowsOf(*conn->Execute("select name from plugin where pluginid = 'P3'")),
              Rows{"Grüße €"});
    // Statements go out as UTF-16 too, but this driver has no wide entry points,
    // so the driver manager narrows them byte by byte on the way: only ASCII
    // command text survives that, which is all the program sends.
    EXPECT_EQ(rowsOf(*conn->Execute("select count(*) from plugin where name like 'Gr%'")),
              Rows{"1"});
}

TEST_F(OdbcEngine, ALongTextComesBackWhole) {
    auto conn = createConnection();
    conn->Open(connectionString(path));
    // 20,003 characters in all. The different ending shows that the tail has arrived and that no
    // piece in the middle was lost or read twice.
    std::string text(20000, 'x');
    text += "end";
    EXPECT_EQ(rowsOf(*conn->Execute("select '" + text + "'")), Rows{text});
}

TEST_F(OdbcEngine, ConnectionStringsPastTheDriversLengthAreRefused) {
    // Sized so that a length cut to 16 bits would hand the driver a short
    // string naming the file "cutxxx" instead.
    const std::string prefix = "DRIVER=" + std::string(kDriver) + ";Database=" + dir.file("cut");
    const std::string database = dir.file("cut") + std::string(65538, 'x');
    // Proves the sizing before it is used. 65538 + 1 is 65536 + 3, so a 16-bit length would keep
    // the prefix and three more characters, which are "xxx". Changing the count of x's breaks the
    // test's point unless the file name changes with it.
    ASSERT_EQ((prefix.size() + 65538 + 1) % 65536, prefix.size() + 3);
    auto conn = createConnection();
    std::string description;
    EXPECT_EQ(raisedNumber(
                  [&] {
                      conn->Open("Provider=sqloledb;Data Source=\"odbc:DRIVER=" +
                                 std::string(kDriver) + ";Database=" + database + "\"");
                  },
                  &description),
              kErrInvalidArgument);
    EXPECT_NE(description.find("too long"), std::string::npos) << description;
    EXPECT_FALSE(conn->isOpen());
    // SQLite creates a missing database file when it first needs it, so a file of this name would
    // betray that a shortened string had reached the driver.
    EXPECT_FALSE(std::filesystem::exists(dir.file("cutxxx")));
}

TEST_F(OdbcEngine, TextsWithANulAreRefused) {
    using namespace std::string_literals;
    auto conn = createConnection();
    std::string description;
    // The s suffix makes a std::string that keeps the bytes after the NUL; a plain literal would
    // end at it and the test would check nothing.
    EXPECT_EQ(raisedNumber([&] { conn->Open(connectionString(path + "\0other"s)); }, &description),
              kErrInvalidArgument);
    EXPECT_NE(description.find("cannot take"), std::string::npos) << description;
    // The refused Open() must leave the object usable, since the same one is opened here with a
    // good string for the second half of the test.
    conn->Open(connectionString(path));
    EXPECT_EQ(raisedNumber([&] { conn->Execute("select 1;\0select 2"s); }, &description),
              kErrInvalidArgument);
    EXPECT_NE(description.find("cannot take"), std::string::npos) << description;
}

TEST_F(OdbcEngine, DiagnosticsReachTheCallerWithoutThePassword) {
    auto conn = createConnection();
    conn->Open(connectionString(path));
    std::string description;
    // a table named like the password makes the driver repeat it
    int32_t number = raisedNumber(
        [&] { conn->Execute("select * from \"" + std::string(kPassword) + "\""); }, &description);
    // The exact number is left open, as it depends on the SQLSTATE this driver chooses; it must
    // only be an error and not the time-out.
    EXPECT_NE(number, 0);
    EXPECT_NE(number, kErrQueryTimeout);
    EXPECT_NE(description.find("no such table"), std::string::npos) << description;
    EXPECT_EQ(description.find(kPassword), std::string::npos) << description;
    EXPECT_EQ(description.find("Secret"), std::string::npos) << description;
}

TEST_F(OdbcEngine, AFailedConnectReportsTheDriversText) {
    auto conn = createConnection();
    std::string description;
    // SQLite cannot create a file in a directory that does not exist, so here the driver is loaded
    // and fails by itself.
    EXPECT_EQ(raisedNumber([&] { conn->Open(connectionString(dir.file("no/such/dir/x.sqlite"))); },
                           &description),
              kErrUnspecified);
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find("Secret"), std::string::npos) << description;
    EXPECT_FALSE(conn->isOpen());

    // Here the driver library cannot be loaded, so the error comes from the driver manager. The
    // password must stay out of that text as well.
    auto other = createConnection();
    EXPECT_EQ(raisedNumber(
                  [&] {
                      other->Open(
                          "Provider=sqloledb;Data Source=\"odbc:DRIVER=/no/such/driver.so\";"
                          "Password=Sup3r;");
                  },
                  &description),
              kErrUnspecified);
    EXPECT_EQ(description.find("Sup3r"), std::string::npos) << description;
}

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

// The stand-in driver fails every command with the SQLSTATE it starts with.
class OdbcDiagnostics : public ::testing::Test {
  protected:
    void SetUp() override { useOdbcConfigIn(dir); }
    // `extra` goes inside the quoted data source and so on to the driver. Settings meant for the
    // engine, such as Connect Timeout, are appended after the returned string instead.
    std::string connectionString(const std::string& extra = {}) const {
        return "Provider=sqloledb;Data Source=\"odbc:DRIVER=" +
               std::string(TORVANE_FAKE_ODBC_DRIVER) + ";" + extra +
               "\";User Id=admin;Password=\"" + kPassword + "\"";
    }
    TempDir dir;
};

TEST_F(OdbcDiagnostics, DriverStatesBecomeErrorNumbers) {
    auto conn = createConnection();
    conn->Open(connectionString());
    struct Case {
        const char* command;
        int32_t number;
    } cases[] = {
        {"HYT00 select slowly", static_cast<int32_t>(0x80040E31)},
        {"HYT01 select slowly", static_cast<int32_t>(0x80040E31)},
        {"42S02 select * from nowhere", kErrCommandText},
        {"08S01 link lost", kErrUnspecified},
    };
    for (const auto& c : cases) {
        std::string description;
        EXPECT_EQ(raisedNumber([&] { conn->Execute(c.command); }, &description), c.number)
            << c.command;
        // The whole text is compared: the driver's message must arrive with nothing added, the
        // SQLSTATE included.
        EXPECT_EQ(description, std::string("[Fake]Failure for ") + c.command);
    }
    // None of the failures closes the connection, not even 08S01, which reports a lost link.
    EXPECT_TRUE(conn->isOpen());
}

// psqlODBC leaves the time-out to its server and reports the server's cancel,
// 57014, not HYT00: a cancel that comes once the time-out has passed is the
// time-out; one that comes before it (an administrator's) is not.
TEST_F(OdbcDiagnostics, ACancelOnceTheTimeOutHasPassedIsTheTimeOut) {
    auto conn = createConnection();
    conn->Open(connectionString());
    // One second. The table pairs each SQLSTATE with both outcomes, so the state alone cannot
    // decide: what counts is whether the command failed before or after this limit.
    conn->setCommandTimeout(1);
    struct Case {
        const char* command;
        int32_t number;
    } cases[] = {
        {"57014 select after the time-out", static_cast<int32_t>(0x80040E31)},
        {"HY008 select after the time-out", static_cast<int32_t>(0x80040E31)},
        {"57014 cancelled by an administrator", kErrUnspecified},
        {"HY008 cancelled by the program", kErrUnspecified},
    };
    for (const auto& c : cases) {
        std::string description;
        EXPECT_EQ(raisedNumber([&] { conn->Execute(c.command); }, &description), c.number)
            << c.command;
        EXPECT_EQ(description, std::string("[Fake]Failure for ") + c.command);
    }
    // Without a time-out nothing is past it.
    conn->setCommandTimeout(0);
    EXPECT_EQ(raisedNumber([&] { conn->Execute("57014 select after the time-out"); }),
              kErrUnspecified);
    EXPECT_TRUE(conn->isOpen());
}

TEST_F(OdbcDiagnostics, AConnectTimeOutMustBeSeconds) {
    auto conn = createConnection();
    std::string description;
    // The word is refused as an invalid argument rather than read as 0 or ignored, and the message
    // names the setting. The same object then opens with a number.
    EXPECT_EQ(raisedNumber([&] { conn->Open(connectionString() + ";Connect Timeout=soon"); },
                           &description),
              kErrInvalidArgument);
    EXPECT_NE(description.find("Connect Timeout"), std::string::npos) << description;
    EXPECT_FALSE(conn->isOpen());
    conn->Open(connectionString() + ";Connect Timeout=5");
    EXPECT_TRUE(conn->isOpen());
}

TEST_F(OdbcDiagnostics, ALoginFailureNeverShowsThePassword) {
    auto conn = createConnection();
    std::string description;
    EXPECT_EQ(raisedNumber([&] { conn->Open(connectionString("FAIL=yes")); }, &description),
              kErrUnspecified);
    // the driver repeated the whole connection string
    EXPECT_NE(description.find("Login failed for DRIVER="), std::string::npos) << description;
    // The user name is still there, so the password was taken out of the text and the rest was
    // kept for the reader.
    EXPECT_NE(description.find("UID=admin"), std::string::npos) << description;
    EXPECT_EQ(description.find("Secret"), std::string::npos) << description;
    EXPECT_FALSE(conn->isOpen());
}

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

// The stand-in driver registered under the name of Microsoft's driver, so that
// a SQL Server name takes the path a real server would.
class CertificateCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        useOdbcConfigIn(dir, "[ODBC Driver 18 for SQL Server]\nDriver=" +
                                 std::string(TORVANE_FAKE_ODBC_DRIVER) + "\n");
    }
    // Without the "odbc:" prefix the data source is a server name, and the engine builds the
    // driver's string itself. `extra` must bring its own leading semicolon.
    static std::string connectionString(const std::string& server, const std::string& extra) {
        return "Provider=sqloledb;Data Source=" + server +
               ";Initial Catalog=crm;User Id=sa;Password=pw" + extra;
    }
    TempDir dir;
};

// Both spellings of the option and both "yes" and "True" must switch the trust on. "no" must
// behave like a missing option.
TEST_F(CertificateCheck, TheOptionReachesTheDriverOnlyWhenSet) {
    const struct {
        const char* extra;
        bool trusted;
    } cases[] = {
        {"", false},
        {";TrustServerCertificate=no", false},
        {";TrustServerCertificate=yes", true},
        {";Trust Server Certificate=True", true},
    };
    for (const auto& c : cases) {
        auto conn = createConnection();
        conn->Open(connectionString("db1", c.extra));
        std::string reached;
        raisedNumber([&] { conn->Execute("HY000 connection string"); }, &reached);
        EXPECT_NE(reached.find("DRIVER={ODBC Driver 18 for SQL Server};SERVER=db1;"),
                  std::string::npos)
            << reached;
        EXPECT_NE(reached.find(";Encrypt=yes;"), std::string::npos) << reached;
        // Compares presence with the expected flag, so an untrusted connection must leave the
        // setting out altogether; passing it on as "no" would fail too.
        EXPECT_EQ(reached.find("TrustServerCertificate") != std::string::npos, c.trusted)
            << c.extra << ": " << reached;
    }
}

TEST_F(CertificateCheck, AnUntrustedCertificateIsSaidPlainlyUnlessTrusted) {
    auto conn = createConnection();
    std::string description;
    EXPECT_EQ(raisedNumber([&] { conn->Open(connectionString("untrusted", "")); }, &description),
              kErrUnspecified);
    // rfind() with position 0 can match at the start and nowhere else, so the plain sentence must
    // come first. The driver's own words follow it and are looked for next.
    EXPECT_EQ(description.rfind(kUntrustedCertificateDescription, 0), 0u) << description;
    EXPECT_NE(description.find("certificate verify failed"), std::string::npos) << description;
    EXPECT_FALSE(conn->isOpen());

    // With the certificate trusted, the same server name opens, which shows that the failure above
    // came from the check and not from the name.
    conn->Open(connectionString("untrusted", ";TrustServerCertificate=yes"));
    EXPECT_TRUE(conn->isOpen());
}

// The stand-in driver registered under FreeTDS's name.
class FreeTdsLogin : public ::testing::Test {
  protected:
    void SetUp() override {
        useOdbcConfigIn(dir, "[FreeTDS]\nDriver=" + std::string(TORVANE_FAKE_ODBC_DRIVER) + "\n");
        // A value inherited from the environment would break the test that expects the variable to
        // be unset after a log-in.
        unsetenv("FREETDSCONF");
    }
    static std::string connectionString(const std::string& server, const std::string& extra) {
        return "Provider=sqloledb;Data Source=" + server +
               ";Initial Catalog=crm;User Id=sa;Password=Tr0ub4dor&3" + extra;
    }
    std::string reached(Connection& conn) {
        std::string text;
        raisedNumber([&] { conn.Execute("HY000 connection string"); }, &text);
        return text;
    }
    TempDir dir;
};

TEST_F(FreeTdsLogin, EncryptionIsRequiredAndTheCertificateCheckedUnlessTrusted) {
    auto conn = createConnection();
    conn->Open(connectionString("db1,1444", ""));
    std::string text = reached(*conn);
    EXPECT_NE(text.find("DRIVER={FreeTDS};Servername=torvane-sql-server;DATABASE=crm;UID=sa;"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(";Encryption=require;"), std::string::npos) << text;
    // The driver saw these lines during the log-in, so the configuration was in place by then. The
    // address appears here and not in the connection string, which names just the section.
    EXPECT_NE(text.find("FREETDSCONF:[torvane-sql-server]\n\thost = db1\n\tport = 1444\n"
                        "\tencryption = require\n"
                        "\tca file = /etc/ssl/certs/ca-certificates.crt\n"
                        "\tcheck certificate hostname = yes\n"),
              std::string::npos)
        << text;
    // Only for the log-in: the configuration is gone, and one set before is back.
    EXPECT_EQ(getenv("FREETDSCONF"), nullptr);
    // The second half covers a user's own setting: the log-in has to replace it for a while and
    // then put the same value back.
    setenv("FREETDSCONF", "/etc/freetds/mine.conf", 1);
    conn->Close();
    conn->Open(connectionString("db1,1444", ""));
    EXPECT_STREQ(getenv("FREETDSCONF"), "/etc/freetds/mine.conf");
    // The environment belongs to the whole process, so the value would otherwise carry over into
    // later tests.
    unsetenv("FREETDSCONF");

    auto trusting = createConnection();
    trusting->Open(connectionString("db1,1444", ";TrustServerCertificate=yes"));
    text = reached(*trusting);
    // A trusting log-in needs no section: host and port stand in the connection string and no
    // configuration is set, yet encryption is still required.
    EXPECT_NE(text.find("DRIVER={FreeTDS};SERVER=db1;PORT=1444;"), std::string::npos) << text;
    EXPECT_NE(text.find(";Encryption=require;"), std::string::npos) << text;
    EXPECT_EQ(text.find("FREETDSCONF"), std::string::npos) << text;
}

TEST_F(FreeTdsLogin, ACertificateThatFailsTheCheckIsSaidPlainly) {
    auto conn = createConnection();
    std::string description;
    EXPECT_EQ(raisedNumber([&] { conn->Open(connectionString("untrusted", "")); }, &description),
              kErrUnspecified);
    EXPECT_EQ(description.rfind(kUntrustedCertificateDescription, 0), 0u) << description;
    EXPECT_NE(description.find("Adaptive Server connection failed"), std::string::npos)
        << description;
    // Looks for the part before the "&", so a password that was masked only in part is noticed as
    // well.
    EXPECT_EQ(description.find("Tr0ub4dor"), std::string::npos) << description;
    EXPECT_FALSE(conn->isOpen());
}

// Uses the real FreeTDS driver and no fixture, so the skip and the private configuration are set
// up in the body.
TEST(SqlServerPath, AnUnreachableServerFailsWithTheDriversTextAndNoPassword) {
    if (!std::filesystem::exists(freeTdsLibraryPath())) GTEST_SKIP() << "FreeTDS is missing";
    // An empty private configuration: the driver is then named by its path.
    TempDir dir;
    useOdbcConfigIn(dir);
    auto conn = createConnection();
    std::string description;
    // Port 1 on the loopback address refuses at once.
    EXPECT_EQ(raisedNumber(
                  [&] {
                      conn->Open(
                          "Provider=sqloledb;Data Source=127.0.0.1,1;Initial Catalog=crm;"
                          "User Id=sa;Password=Tr0ub4dor&3");
                  },
                  &description),
              kErrUnspecified);
    // The prefix shows that the driver was loaded and failed to connect by itself; a driver
    // manager that could not load it would report under another name.
    EXPECT_NE(description.find("[FreeTDS]"), std::string::npos) << description;
    EXPECT_EQ(description.find("Tr0ub4dor"), std::string::npos) << description;
    EXPECT_FALSE(conn->isOpen());
}

}  // namespace
}  // namespace torvane::testing

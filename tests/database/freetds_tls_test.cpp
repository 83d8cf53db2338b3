// FreeTDS's log-in as the program makes it, with the real FreeTDS driver
// through the real driver manager, against a stand-in server that negotiates
// encryption and presents a chosen certificate: encryption is required, the
// certificate is checked against the authorities and the host name unless an
// administrator chose to trust it, and the password never reaches a server
// whose certificate failed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "database/database_errors.h"
#include "database/freetds_login.h"
#include "database/odbc_connection_string.h"
#include "fake_tds_server.h"
#include "odbc_private_config.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

using Users = std::vector<std::string>;
constexpr const char* kPassword = "Tr0ub4dor&3";

class FreeTdsTls : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(freeTdsLibraryPath())) GTEST_SKIP() << "FreeTDS is missing";
        // An empty private configuration: FreeTDS is then named by its path.
        useOdbcConfigIn(dir);
        unsetenv("FREETDSCONF");
        makeTestCertificates(dir.path().string(), "localhost");
    }
    FakeTdsServer::Options signedByTestAuthority() const {
        return {dir.file("server.crt"), dir.file("server.key"), true};
    }
    FakeTdsServer::Options selfSigned() const {
        return {dir.file("self.crt"), dir.file("self.key"), true};
    }
    static std::string providerString(const std::string& server, const std::string& extra = {}) {
        return "Provider=sqloledb;Data Source=" + server + ";Initial Catalog=crm;User Id=sa;" +
               "Password=" + kPassword + extra;
    }
    // Through the program's own path: the system's authorities.
    static std::string open(const std::string& provider) {
        auto conn = createConnection();
        std::string description;
        EXPECT_NE(raisedNumber([&] { conn->Open(provider); }, &description), 0);
        EXPECT_EQ(description.find(kPassword), std::string::npos) << description;
        return description;
    }
    // As the program logs in, checking against the given authorities.
    std::string openChecking(const std::string& server, const std::string& authorities) {
        const OdbcDriver freeTds{OdbcDriver::FreeTds, freeTdsLibraryPath()};
        std::string description;
        raisedNumber(
            [&] {
                connectFreeTds({server, "crm", "sa", kPassword}, freeTds, authorities, 10);
            },
            &description);
        return description;
    }
    static bool startsWith(const std::string& text, const std::string& start) {
        return text.rfind(start, 0) == 0;
    }
    TempDir dir;
};

TEST_F(FreeTdsTls, AnUnknownAuthorityIsRefusedBeforeThePasswordIsSent) {
    FakeTdsServer server(selfSigned());
    const std::string description =
        open(providerString("localhost," + std::to_string(server.port())));
    EXPECT_TRUE(startsWith(description, kUntrustedCertificateDescription)) << description;
    // Only the question whether the certificate alone failed reached the
    // server, as a user with no password.
    EXPECT_EQ(server.loginUsers(), Users{kCertificateProbeUser});
    EXPECT_FALSE(server.loginInClear());
}

TEST_F(FreeTdsTls, ACertificateFromATrustedAuthorityForTheHostLogsIn) {
    FakeTdsServer server(signedByTestAuthority());
    const std::string description =
        openChecking("localhost," + std::to_string(server.port()), dir.file("ca.crt"));
    // The stand-in refuses every log-in, as a server refuses a wrong password.
    EXPECT_NE(description.find(FakeTdsServer::kLoginRefusal), std::string::npos) << description;
    EXPECT_FALSE(startsWith(description, kUntrustedCertificateDescription)) << description;
    EXPECT_EQ(server.loginUsers(), Users{"sa"});
    EXPECT_TRUE(server.loginEncrypted());
    EXPECT_FALSE(server.loginInClear());
}

TEST_F(FreeTdsTls, ACertificateForAnotherHostIsRefused) {
    FakeTdsServer server(signedByTestAuthority());
    // The certificate names localhost; the server is reached as 127.0.0.1.
    const std::string description =
        openChecking("127.0.0.1," + std::to_string(server.port()), dir.file("ca.crt"));
    EXPECT_TRUE(startsWith(description, kUntrustedCertificateDescription)) << description;
    EXPECT_EQ(server.loginUsers(), Users{kCertificateProbeUser});
}

TEST_F(FreeTdsTls, TrustingTheCertificateAsItIsStillEncrypts) {
    FakeTdsServer server(selfSigned());
    const std::string description = open(providerString(
        "localhost," + std::to_string(server.port()), ";TrustServerCertificate=yes"));
    EXPECT_NE(description.find(FakeTdsServer::kLoginRefusal), std::string::npos) << description;
    EXPECT_EQ(server.loginUsers(), Users{"sa"});
    EXPECT_TRUE(server.loginEncrypted());
}

// A machine in the middle answering that the server does not encrypt gets no
// log-in record, trusted certificate or not.
TEST_F(FreeTdsTls, AServerThatDoesNotEncryptGetsNoLogIn) {
    FakeTdsServer server({"", "", false});
    const std::string where = "localhost," + std::to_string(server.port());
    std::string description = open(providerString(where));
    EXPECT_FALSE(startsWith(description, kUntrustedCertificateDescription)) << description;
    description = open(providerString(where, ";TrustServerCertificate=yes"));
    EXPECT_FALSE(server.loginInClear());
    EXPECT_EQ(server.loginUsers(), Users{});
}

TEST_F(FreeTdsTls, MissingAuthoritiesAreSaid) {
    const std::string description = openChecking("localhost,1", dir.file("no-such-ca.crt"));
    EXPECT_NE(description.find("cannot be read"), std::string::npos) << description;
    EXPECT_NE(description.find("ca-certificates"), std::string::npos) << description;
}

}  // namespace
}  // namespace torvane::testing

// Logging in through FreeTDS with the server's certificate checked. FreeTDS
// takes the authorities to check against only from its own configuration
// files, never from the connection string, so the log-in runs with a
// configuration held in memory that names them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/database_engine.h"
#include "database/odbc_connection_string.h"

namespace torvane {

// The user name of the log-in that asks whether only the certificate check
// failed; it carries no password.
inline constexpr const char* kCertificateProbeUser = "torvane-certificate-probe";

// Connects to `target` through FreeTDS (`driver`): encryption required and,
// unless the target trusts the certificate as it is, the certificate checked
// against `authoritiesFile` and the host name. A refusal for the certificate
// raises a description that starts with kUntrustedCertificateDescription.
std::unique_ptr<DatabaseEngine> connectFreeTds(const SqlServerTarget& target,
                                               const OdbcDriver& driver,
                                               const std::string& authoritiesFile,
                                               int32_t loginTimeoutSeconds);

// A FreeTDS configuration held in memory while the object lives: FreeTDS
// reads first the file that FREETDSCONF names, which is then the memory
// file's entry under /proc. Nothing is written to disk.
class FreeTdsConfiguration {
  public:
    // Raises when the text cannot be put in memory.
    explicit FreeTdsConfiguration(const std::string& text);
    // Puts FREETDSCONF back as it was.
    ~FreeTdsConfiguration();
    FreeTdsConfiguration(const FreeTdsConfiguration&) = delete;
    FreeTdsConfiguration& operator=(const FreeTdsConfiguration&) = delete;

  private:
    int fd_ = -1;
    std::optional<std::string> previous_;
};

// Raises, saying how to mend it, when the certificate authorities that a
// check needs cannot be read: FreeTDS would refuse every server without
// saying why.
void requireCertificateAuthorities(const std::string& authoritiesFile);

}  // namespace torvane

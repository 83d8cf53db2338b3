#include "database/freetds_login.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "database/database_errors.h"
#include "database/odbc_engine.h"

namespace torvane {

namespace {

bool contains(const std::string& text, std::string_view words) {
    return text.find(words) != std::string::npos;
}

// FreeTDS says no more than "Adaptive Server connection failed" when its
// certificate check fails, as it does when any step after the connection is
// made fails. Whether the check was the cause is asked of the server once
// more, unchecked and without credentials: a log-in as a user that does not
// exist, with no password and no database, which the server can only refuse.
// Refused by the server means that only the check stood in the way.
bool refusedOnlyForTheCertificate(const SqlServerTarget& target, const OdbcDriver& driver,
                                  int32_t loginTimeoutSeconds) {
    SqlServerTarget probe;
    probe.dataSource = target.dataSource;
    probe.user = kCertificateProbeUser;
    probe.trustServerCertificate = true;
    try {
        connectOdbcEngine(odbcConnectionString(probe, driver), {}, loginTimeoutSeconds);
    } catch (const RaisedError& e) {
        return contains(e.description(), "Login failed");
    }
    return false;
}

}  // namespace

std::unique_ptr<DatabaseEngine> connectFreeTds(const SqlServerTarget& target,
                                               const OdbcDriver& driver,
                                               const std::string& authoritiesFile,
                                               int32_t loginTimeoutSeconds) {
    const std::string connectionString = odbcConnectionString(target, driver);
    if (target.trustServerCertificate)
        return connectOdbcEngine(connectionString, target.password, loginTimeoutSeconds);
    requireCertificateAuthorities(authoritiesFile);
    try {
        FreeTdsConfiguration configuration(freeTdsConfiguration(target, authoritiesFile));
        return connectOdbcEngine(connectionString, target.password, loginTimeoutSeconds);
    } catch (const RaisedError& e) {
        if (!contains(e.description(), "Adaptive Server connection failed") ||
            !refusedOnlyForTheCertificate(target, driver, loginTimeoutSeconds))
            throw;
        raiseDatabaseError(e.number(),
                           std::string(kUntrustedCertificateDescription) + "\n" + e.description());
    }
}

FreeTdsConfiguration::FreeTdsConfiguration(const std::string& text) {
    fd_ = ::memfd_create("torvane-freetds.conf", MFD_CLOEXEC);
    bool written = fd_ >= 0;
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<size_t>(n);
    }
    if (!written) {
        const std::string reason = std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        raiseDatabaseError(
            kErrUnspecified,
            "The settings for the SQL Server driver FreeTDS cannot be made: " + reason + ".");
    }
    if (const char* previous = std::getenv("FREETDSCONF")) previous_ = previous;
    ::setenv("FREETDSCONF", ("/proc/self/fd/" + std::to_string(fd_)).c_str(), 1);
}

FreeTdsConfiguration::~FreeTdsConfiguration() {
    if (previous_)
        ::setenv("FREETDSCONF", previous_->c_str(), 1);
    else
        ::unsetenv("FREETDSCONF");
    ::close(fd_);
}

void requireCertificateAuthorities(const std::string& authoritiesFile) {
    if (::access(authoritiesFile.c_str(), R_OK) == 0) return;
    raiseDatabaseError(kErrUnspecified,
                       "The server's certificate cannot be checked: the certificate authorities "
                       "of this computer (" +
                           authoritiesFile +
                           ") cannot be read. Install the package ca-certificates.");
}

}  // namespace torvane

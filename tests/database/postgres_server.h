// A private PostgreSQL server for tests of the ODBC engine against a real
// driver manager, a real driver (psqlODBC) and a real server. Each test
// program gets its own server on a free port with its socket in a temporary
// folder; it is stopped when the object goes, and the operating system stops
// it should the test program die first. As root the server runs as `nobody`,
// since PostgreSQL refuses to run as root.
//
// The first program to need a cluster makes one with initdb, under a lock,
// and keeps it in the build tree as a template; later ones copy it, which is
// much faster than initdb.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace torvane::testing {

class PostgresServer {
  public:
    // The login the cluster is made with, and its password: holds characters
    // a connection string must quote.
    static constexpr const char* kUser = "torvane";
    static constexpr const char* kPassword = "Pg;S3cret}x";

    // A running server, or null with `whyNot` set when PostgreSQL or its ODBC
    // driver is not installed (the tests then skip). Other failures throw.
    static std::unique_ptr<PostgresServer> start(std::string* whyNot);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    enum class Stop {
        Fast,       // as an administrator stops it: sessions are ended, then the server
        Immediate,  // as a crash: every process ends at once, recovery at the next start
    };
    void stop(Stop how = Stop::Fast);
    // Starts the stopped server again on the same port and data.
    void restart();
    bool running() const { return pid_ > 0; }

    int port() const { return port_; }
    const std::string& driverPath() const { return driver_; }

    // A provider connection string reaching this server through the ODBC
    // seam ("odbc:" data source) with psqlODBC. `options` are further driver
    // keywords ("UseDeclareFetch=1;"); `password` replaces the right one.
    std::string connectionString(const std::string& options = {}) const;
    std::string connectionStringWithPassword(const std::string& password,
                                             const std::string& options = {}) const;

  private:
    PostgresServer() = default;
    void launch();

    std::string bin_;     // the folder of initdb and postgres
    std::string driver_;  // psqlodbcw.so
    std::string dir_;     // private folder: data/ and the socket
    uid_t uid_ = 0;       // the account the server runs as
    gid_t gid_ = 0;
    bool dropPrivileges_ = false;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace torvane::testing

// A stand-in SQL Server for tests of FreeTDS's log-in: it speaks the first
// steps of the TDS protocol on a free loopback port, enough for the real
// FreeTDS driver to negotiate encryption, run its TLS handshake wrapped in
// pre-login packets and send its log-in record, which it refuses as a server
// refuses a wrong password. It records how far each client got.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvane::testing {

class FakeTdsServer {
  public:
    struct Options {
        std::string certificateFile;  // PEM, the chain the server presents
        std::string keyFile;
        bool offersEncryption = true;  // false: answers as a server without TLS
    };
    explicit FakeTdsServer(Options options);
    ~FakeTdsServer();
    FakeTdsServer(const FakeTdsServer&) = delete;
    FakeTdsServer& operator=(const FakeTdsServer&) = delete;

    int port() const { return port_; }
    // Over every connection so far:
    bool handshakeCompleted() const { return handshakes_ > 0; }
    bool loginInClear() const { return clearLogins_ > 0; }
    bool loginEncrypted() const { return encryptedLogins_ > 0; }
    // The user names of the log-in records that arrived, encrypted or not.
    std::vector<std::string> loginUsers() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return users_;
    }

    // The server's answer to a log-in record.
    static constexpr const char* kLoginRefusal = "Login failed for user 'stand-in'.";

  private:
    void serve();
    void session(int fd);
    void recordLogin(const std::vector<unsigned char>& record);

    Options options_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> handshakes_{0};
    std::atomic<int> clearLogins_{0};
    std::atomic<int> encryptedLogins_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> users_;
    std::thread thread_;
};

// Makes, with the openssl program, an authority "Torvane Test CA" and a
// certificate for `hostName` signed by it, in `dir`: ca.crt, server.crt
// (the server's certificate followed by the authority's), server.key; and a
// self-signed certificate for `hostName`: self.crt, self.key.
void makeTestCertificates(const std::string& dir, const std::string& hostName);

}  // namespace torvane::testing

/*
 * Plays the server side of a TDS log-in on a loopback port, far enough to see whether a client
 * encrypts and which user name it sends. The constructor binds the port and starts one thread,
 * which runs each accepted session to its end before the next. A session answers the pre-login
 * packet, then either reads a clear log-in or runs TLS through two memory BIOs, so that handshake
 * bytes can be moved in and out of TDS packets. The results pass to the test's thread through
 * atomic counters and a list of names under a mutex.
 */
#include "fake_tds_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace torvane::testing {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr unsigned char kPrelogin = 0x12;
constexpr unsigned char kLogin7 = 0x10;
constexpr unsigned char kReply = 0x04;

// A stream socket may deliver a packet in pieces, so this loops until `size` bytes are in. The ten
// seconds apply to each wait, not to the whole read; they keep a silent client from holding the
// thread for good. A size of 0 succeeds without touching the socket.
bool readExactly(int fd, unsigned char* out, size_t size) {
    for (size_t done = 0; done < size;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return false;
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const Bytes& data) {
    for (size_t done = 0; done < data.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the SIGPIPE it
        // replaces would end the test process.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// One TDS packet: an 8-byte header (type, status, big-endian length) and its data.
bool readPacket(int fd, unsigned char& type, Bytes& data) {
    unsigned char header[8];
    if (!readExactly(fd, header, 8)) return false;
    type = header[0];
    // The length counts the header too: bytes 0x01 0x2C mean 300, so 292 bytes of data follow.
    // Below 8 the unsigned subtraction would wrap to a huge size.
    const size_t length = (size_t{header[2]} << 8) | header[3];
    if (length < 8) return false;
    data.resize(length - 8);
    return readExactly(fd, data.data(), data.size());
}

Bytes packet(unsigned char type, const Bytes& data) {
    const size_t length = data.size() + 8;
    Bytes out(length, 0);
    out[0] = type;
    out[1] = 0x01;  // the last packet of the message
    out[2] = static_cast<unsigned char>(length >> 8);
    out[3] = static_cast<unsigned char>(length & 0xFF);
    out[6] = 1;
    std::copy(data.begin(), data.end(), out.begin() + 8);
    return out;
}

// The pre-login answer: a version and the encryption choice, ENCRYPT_ON (1)
// or ENCRYPT_NOT_SUP (2).
Bytes preloginReply(bool encrypt) {
    // Each option entry takes five bytes (token, offset, length) and the terminator one, so the
    // data starts at 2 * 5 + 1 = 11 and the encryption byte at 11 + 6 = 17. Adding an option moves
    // both offsets.
    return {0x00,
            0x00,
            11,
            0x00,
            6,  // VERSION at 11, 6 bytes
            0x01,
            0x00,
            17,
            0x00,
            1,     // ENCRYPTION at 17, 1 byte
            0xFF,  // end of options
            16,
            0,
            0,
            0,
            0,
            0,  // version 16.0
            static_cast<unsigned char>(encrypt ? 1 : 2)};
}

void putUtf16(Bytes& out, const std::string& ascii) {
    for (char c : ascii) {
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
}

// ERROR 18456 (login failed) and a DONE with its error bit, as a server
// refuses a log-in.
Bytes loginRefusal() {
    const std::string message = FakeTdsServer::kLoginRefusal;
    Bytes body = {0x18, 0x48, 0x00, 0x00, 1, 14};  // number 18456, state 1, class 14
    // The count is in characters, not bytes, and its high byte is fixed at zero, so the message
    // must stay under 256 characters. The present one has 33.
    body.push_back(static_cast<unsigned char>(message.size()));
    body.push_back(0);
    putUtf16(body, message);
    body.push_back(0);  // no server name
    body.push_back(0);  // no procedure
    body.insert(body.end(), {1, 0, 0, 0});
    // The token's length leaves out the token byte and itself: 6 + 2 + 66 + 2 + 4 = 80 for the
    // present message, low byte first.
    Bytes out = {0xAA, static_cast<unsigned char>(body.size() & 0xFF),
                 static_cast<unsigned char>(body.size() >> 8)};
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), {0xFD, 0x02, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

// Takes whatever OpenSSL has queued for the peer. An empty memory BIO ends the loop, so an empty
// result means there is nothing to send.
Bytes drain(BIO* bio) {
    Bytes out;
    unsigned char buffer[4096];
    int n;
    while ((n = BIO_read(bio, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

}  // namespace

// The port in the address stays 0, which lets the kernel pick a free one; getsockname() then tells
// which. Since listen() has succeeded before the constructor returns, a client may connect at once
// and wait in the backlog.
FakeTdsServer::FakeTdsServer(Options options) : options_(std::move(options)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("the stand-in server cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

// The thread must have ended before the listener is closed, or serve() could poll a descriptor
// that is gone or reused. An idle thread sees the flag within 50 ms; a running session is waited
// for.
FakeTdsServer::~FakeTdsServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

void FakeTdsServer::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        session(fd);
        ::close(fd);
    }
}

void FakeTdsServer::session(int fd) {
    unsigned char type = 0;
    Bytes data;
    if (!readPacket(fd, type, data) || type != kPrelogin) return;
    if (!writeAll(fd, packet(kReply, preloginReply(options_.offersEncryption)))) return;
    // A client that insists on encryption hangs up here instead of sending its record, which
    // leaves clearLogins_ at zero. A record that does come is noted but not answered.
    if (!options_.offersEncryption) {
        if (readPacket(fd, type, data) && type == kLogin7) {
            ++clearLogins_;
            recordLogin(data);
        }
        return;
    }

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // TLS 1.2 and no session tickets: then the server's last handshake
    // message still goes out wrapped, as the client expects.
    SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    if (SSL_CTX_use_certificate_chain_file(context, options_.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        return;
    }
    SSL* tls = SSL_new(context);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    // The SSL object now owns both BIOs, so the guard below frees just it and the context, on each
    // way out from here.
    SSL_set_bio(tls, in, out);
    SSL_set_accept_state(tls);
    struct Free {
        SSL* tls;
        SSL_CTX* context;
        ~Free() {
            SSL_free(tls);
            SSL_CTX_free(context);
        }
    } release{tls, context};

    // The handshake, wrapped in pre-login packets both ways.
    for (;;) {
        if (!readPacket(fd, type, data)) return;  // the client gave up: its check failed
        BIO_write(in, data.data(), static_cast<int>(data.size()));
        const int r = SSL_do_handshake(tls);
        const Bytes reply = drain(out);
        // Sent before the result is looked at, because the server's last handshake message and the
        // alert of a failed handshake both wait in `out`.
        if (!reply.empty() && !writeAll(fd, packet(kPrelogin, reply))) return;
        if (r == 1) break;
        if (SSL_get_error(tls, r) != SSL_ERROR_WANT_READ) return;
    }
    ++handshakes_;

    // From here TLS runs straight over the connection; the log-in record is inside.
    Bytes plain;
    unsigned char buffer[4096];
    for (;;) {
        // SSL_read() comes before the socket is read, since the BIO may already hold the record,
        // sent right behind the handshake. WANT_READ then asks for more bytes from the socket.
        const int n = SSL_read(tls, buffer, sizeof buffer);
        if (n > 0) {
            plain.insert(plain.end(), buffer, buffer + n);
            // The log-in packet may be spread over several TLS records. Its length can be read
            // once 8 bytes are there; with 0x01 0x00 in it, the loop goes on until 256 bytes have
            // come.
            if (plain.size() >= 8 && plain.size() >= ((size_t{plain[2]} << 8) | plain[3])) break;
            continue;
        }
        if (SSL_get_error(tls, n) != SSL_ERROR_WANT_READ) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) return;
        BIO_write(in, buffer, static_cast<int>(got));
    }
    if (plain[0] != kLogin7) return;
    ++encryptedLogins_;
    // Drops the packet header, as readPacket() does on the clear path, so that recordLogin() finds
    // its offsets at the same places.
    recordLogin(Bytes(plain.begin() + 8, plain.end()));
    const Bytes reply = packet(kReply, loginRefusal());
    SSL_write(tls, reply.data(), static_cast<int>(reply.size()));
    // SSL_write() has left the encrypted refusal in the memory BIO; this puts it on the
    // connection.
    writeAll(fd, drain(out));
}

// The user name of a log-in record: its offset and length in characters at
// bytes 40 and 42, UTF-16 text.
void FakeTdsServer::recordLogin(const Bytes& record) {
    // Stays "?" when the record is too short or its name lies outside it, so a malformed log-in
    // still adds an entry to the list.
    std::string user = "?";
    if (record.size() >= 44) {
        // Low byte first, unlike the packet header. With offset 94 and length 2 the name takes
        // bytes 94 to 97, and its characters are read from 94 and 96.
        const size_t at = record[40] | (size_t{record[41]} << 8);
        const size_t length = record[42] | (size_t{record[43]} << 8);
        if (at + 2 * length <= record.size()) {
            user.clear();
            for (size_t i = 0; i < length; ++i) user += static_cast<char>(record[at + 2 * i]);
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    users_.push_back(user);
}

// The commands are chained with &&, so the first failure stops the rest and makes the exit status
// non-zero. In server.crt the host's certificate must come first, because OpenSSL takes the first
// one in a chain file as the one that belongs to the private key.
void makeTestCertificates(const std::string& dir, const std::string& hostName) {
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string commands =
        "cd '" + dir + "' && exec >openssl.log 2>&1 && " + "openssl req -x509 " + key +
        " -keyout ca.key -out ca.crt -days 2 " + "-subj '/CN=Torvane Test CA' && " +
        "openssl req " + key + " -keyout server.key -out server.csr -subj '/CN=" + hostName +
        "' && " + "printf 'subjectAltName=DNS:" + hostName +
        "\\nbasicConstraints=CA:FALSE\\n' > server.ext && " +
        "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial " +
        "-out leaf.crt -days 2 -extfile server.ext && cat leaf.crt ca.crt > server.crt && " +
        "openssl req -x509 " + key +
        " -keyout self.key -out self.crt -days 2 -subj '/CN=" + hostName +
        "' -addext 'subjectAltName=DNS:" + hostName + "'";
    if (std::system(commands.c_str()) != 0)
        throw std::runtime_error("openssl could not make the test certificates (see " + dir +
                                 "/openssl.log)");
}

}  // namespace torvane::testing

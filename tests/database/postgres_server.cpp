/*
 * Finds an installed PostgreSQL, builds a cluster template once, and runs a private server on a
 * copy of it, listening on the loopback address and on a socket in the server's own folder.
 * Starting goes from locating the binaries and choosing an account, through copying the template,
 * to a launch that waits for readiness; a stop can be followed by a restart on the same data. The
 * process id tells the later calls whether a server is running: it is positive after a launch and
 * -1 after a stop. Destruction ends the process before deleting its folder.
 */
#include "postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace torvane::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A file that can't be opened reads as empty text. Callers count on that: a missing marker means
// no template yet, and a missing pid file means not ready yet.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool executable(const fs::path& p) {
    return ::access(p.c_str(), X_OK) == 0;
}

bool holdsServer(const fs::path& bin) {
    return executable(bin / "initdb") && executable(bin / "postgres");
}

// pg_config names the installed version's folder; without it (a machine with
// the server but not the client's development files) the newest of Debian's
// versioned folders.
std::string findBinaries() {
    if (FILE* p = ::popen("pg_config --bindir 2>/dev/null", "r")) {
        char line[4096] = {};
        // popen succeeds even when pg_config is absent, because the shell itself starts; the
        // missing program shows up here as no line to read.
        const bool read = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        std::string bin = read ? line : "";
        while (!bin.empty() && (bin.back() == '\n' || bin.back() == ' ')) bin.pop_back();
        // pg_config may name a folder without the server programs; the search then goes on below.
        if (!bin.empty() && holdsServer(bin)) return bin;
    }
    std::vector<std::pair<int, std::string>> versions;
    std::error_code ec;
    // With the error code passed in, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        const std::string name = entry.path().filename().string();
        if (!holdsServer(bin) || name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        // The version is compared as a number, so 15 beats 9; as text, "9" would win.
        versions.emplace_back(std::atoi(name.c_str()), bin.string());
    }
    if (versions.empty()) return {};
    return std::max_element(versions.begin(), versions.end())->second;
}

// The defaults describe the current user with no change of user, so `Account{}` runs a command as
// the test program itself.
struct Account {
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    bool drop = false;
};

// PostgreSQL refuses to run as root; as root it runs as `nobody`.
Account serverAccount() {
    Account a;
    if (::geteuid() != 0) return a;
    const passwd* pw = ::getpwnam("nobody");
    if (!pw)
        throw std::runtime_error(
            "running as root, and there is no user nobody to run the server as");
    a.uid = pw->pw_uid;
    a.gid = pw->pw_gid;
    a.drop = true;
    return a;
}

// Starts `argv` with its output in `log`, as `account`. `deathSignal` reaches
// the child when this process ends, so no server outlives a test program.
pid_t spawn(const std::vector<std::string>& argv, const std::string& log, const Account& account,
            int deathSignal) {
    // The argument array is built before the fork because allocating memory in the child could
    // deadlock on a lock another thread held. The pointers borrow from `argv`, and the null ends
    // the list for execv.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;
    // Only async-signal-safe calls from here on: the parent may run threads.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // Groups go first and the user last: once the user id is given up, the process may no longer
    // change its groups.
    if (account.drop &&
        (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
        ::_exit(126);
    // Set after the change of user, which clears it.
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    // If the parent died before the death signal was set, that signal will never come; a changed
    // parent id reveals this and the child quits.
    if (::getppid() != parent) ::_exit(126);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// Retries when a signal interrupts the wait, and returns the raw status for the WIFEXITED family
// of macros.
int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Blocks until the command ends. Death by a signal counts as failure just like a non-zero exit
// code, including the 126 and 127 that the child uses when it can't get as far as running the
// program.
void run(const std::vector<std::string>& argv, const std::string& log, const Account& account) {
    const int status = waitFor(spawn(argv, log, account, SIGKILL));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed:\n" + readFile(log));
}

void giveTo(const std::string& path, const Account& account) {
    if (account.drop && ::chown(path.c_str(), account.uid, account.gid) != 0)
        throw std::runtime_error("cannot hand " + path + " to the server's user");
}

// mkdtemp replaces the six X characters in place, so the string must be writable, and it creates
// the folder for the current user alone. That is why callers hand it over with giveTo.
std::string makeTempDir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The cluster template, made once per build tree and binaries. Another test
// program making it at the same time waits on the lock.
std::string clusterTemplate(const std::string& bin, const Account& account) {
    const std::string dir = TORVANE_POSTGRES_TEMPLATE;
    // The lock file sits beside the template folder, since the folder itself is deleted during a
    // rebuild. Close-on-exec keeps the lock out of started programs, where an inherited descriptor
    // would go on holding it.
    const int lock = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock the cluster template");
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    const std::string marker = dir + "/made-by";
    // The marker holds the path of the binaries that made the template, so a template from
    // .../15/bin is rebuilt when .../16/bin is found.
    if (readFile(marker) == bin) return dir + "/data";

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    // initdb runs as the server's user, in a folder that user can reach
    // wherever the build tree is; the result is copied into the build tree.
    const std::string work = makeTempDir("torvane-initdb-");
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } removeWork{work};
    giveTo(work, account);
    const std::string pwfile = work + "/pw";
    // The temporary stream closes at the end of this statement, so the password is on disk before
    // initdb reads it.
    std::ofstream(pwfile) << PostgresServer::kPassword << "\n";
    giveTo(pwfile, account);
    run({bin + "/initdb", "-D", work + "/data", "-U", PostgresServer::kUser, "--pwfile=" + pwfile,
         "-A", "scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync", "--no-instructions"},
        work + "/initdb.log", account);
    fs::create_directories(dir);
    // Copied as the current user, because only root can preserve another user's ownership with -a.
    // The target must not exist yet, or cp would put the data one level deeper.
    run({"/bin/cp", "-a", work + "/data", dir + "/data"}, work + "/copy.log", Account{});
    // Written last: a build that fails earlier leaves no marker, and the next caller starts over.
    std::ofstream(marker) << bin;
    return dir + "/data";
}

// Binding to port 0 makes the kernel choose a free port, and getsockname reads back which. The
// port is released on return, so it is a candidate and not a reservation.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("no free port");
    ::close(s);
    return ntohs(a.sin_port);
}

}  // namespace

// Returns null with a reason in `whyNot` when the server or the driver isn't installed; failures
// after that point throw.
std::unique_ptr<PostgresServer> PostgresServer::start(std::string* whyNot) {
    std::unique_ptr<PostgresServer> server(new PostgresServer);
    server->bin_ = findBinaries();
    server->driver_ = TORVANE_ODBC_DRIVER_DIR "/psqlodbcw.so";
    if (server->bin_.empty()) {
        *whyNot = "PostgreSQL is not installed (scripts/install-deps installs postgresql)";
        return nullptr;
    }
    if (!fs::exists(server->driver_)) {
        *whyNot = "psqlODBC is missing: " + server->driver_ +
                  " (scripts/install-deps installs odbc-postgresql)";
        return nullptr;
    }
    const Account account = serverAccount();
    // Kept so that a later restart launches under the same account, which owns the data.
    server->uid_ = account.uid;
    server->gid_ = account.gid;
    server->dropPrivileges_ = account.drop;
    const std::string data = clusterTemplate(server->bin_, account);
    server->dir_ = makeTempDir("torvane-pg-");
    ::chmod(server->dir_.c_str(), 0700);
    giveTo(server->dir_, account);
    // PostgreSQL checks the owner and mode of its data folder, so the copy has to preserve both.
    run({"/bin/cp", "-a", data, server->dir_ + "/data"}, server->dir_ + "/copy.log", Account{});
    server->launch();
    return server;
}

void PostgresServer::launch() {
    const Account account{uid_, gid_, dropPrivileges_};
    const std::string log = dir_ + "/server.log";
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A restart keeps the earlier port on its first attempt; a new one is picked only for the
        // first launch or after a conflict. Connection strings should therefore be built after a
        // restart.
        if (port_ == 0 || attempt > 0) port_ = freePort();
        // Emptied for each attempt, since the child appends and an old "already in use" would be
        // mistaken for this attempt's failure.
        std::ofstream(log, std::ios::trunc).close();
        giveTo(log, account);
        // Durability is of no use to a throw-away cluster; fewer processes and
        // no disk flushes keep it light on a busy machine.
        pid_ = spawn({bin_ + "/postgres",
                      "-D",
                      dir_ + "/data",
                      "-p",
                      std::to_string(port_),
                      "-k",
                      dir_,
                      "-c",
                      "listen_addresses=127.0.0.1",
                      "-c",
                      "fsync=off",
                      "-c",
                      "synchronous_commit=off",
                      "-c",
                      "full_page_writes=off",
                      "-c",
                      "max_connections=20",
                      "-c",
                      "shared_buffers=16MB",
                      "-c",
                      "max_wal_senders=0",
                      "-c",
                      "wal_level=minimal",
                      "-c",
                      "autovacuum=off"},
                     log, account, SIGQUIT);
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The child has exited and been reaped, so its id must not be signalled again.
                pid_ = -1;
                break;
            }
            // The server writes "ready" into its pid file once it takes connections.
            if (readFile(dir_ + "/data/postmaster.pid").find("\nready") != std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string text = readFile(log);
        // Still running here means the minute ran out; an early exit has already set the id to -1.
        if (pid_ > 0) {
            stop(Stop::Immediate);
            throw std::runtime_error("PostgreSQL did not get ready within a minute:\n" + text);
        }
        // Another program took the port since it was found free: try another.
        if (text.find("could not bind") == std::string::npos &&
            text.find("already in use") == std::string::npos)
            throw std::runtime_error("PostgreSQL did not start:\n" + text);
    }
    throw std::runtime_error("PostgreSQL found no free port");
}

// SIGINT asks PostgreSQL for a fast shutdown, which ends sessions in an orderly way; SIGQUIT makes
// it quit at once and recover on the next start. Does nothing when no server is running.
void PostgresServer::stop(Stop how) {
    if (pid_ <= 0) return;
    ::kill(pid_, how == Stop::Fast ? SIGINT : SIGQUIT);
    const auto end = Clock::now() + std::chrono::seconds(30);
    int status = 0;
    // Zero means the child is still running; after 30 seconds it is killed outright.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(pid_, SIGKILL);
            waitFor(pid_);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

// Starts a stopped server again on its existing data and leaves a running one alone.
void PostgresServer::restart() {
    if (pid_ > 0) return;
    launch();
}

PostgresServer::~PostgresServer() {
    stop(Stop::Immediate);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string PostgresServer::connectionString(const std::string& options) const {
    return connectionStringWithPassword(kPassword, options);
}

// `options` lands inside the quoted data source, among the driver's own settings, so each option
// should end with a semicolon, as in "UseDeclareFetch=1;Fetch=50;". The password has its own
// quotes so that a semicolon in it, as in "Wr0ng;Pa55word", doesn't end the value.
std::string PostgresServer::connectionStringWithPassword(const std::string& password,
                                                         const std::string& options) const {
    // BoolsAsChar=0: booleans arrive as SQL_BIT, as SQL Server's bit does.
    return "Provider=sqloledb;Data Source=\"odbc:DRIVER=" + driver_ +
           ";Servername=127.0.0.1;Port=" + std::to_string(port_) +
           ";Database=postgres;BoolsAsChar=0;" + options + "\";User Id=" + kUser + ";Password=\"" +
           password + "\"";
}

}  // namespace torvane::testing

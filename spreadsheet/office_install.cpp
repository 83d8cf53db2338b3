/*
 * Answers questions about the office from environment variables, the file system and a local
 * socket, without starting a process. Absent files and unset variables give ordinary answers, not
 * exceptions. A profile folder is hashed into a pipe name, and that name leads to the socket path
 * on which a connection is tried.
 */
#include "spreadsheet/office_install.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace torvane::spreadsheet {

namespace {

bool isFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// Unset and empty variables look the same to the callers, which fall back in both cases.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A descriptor closed when it goes out of scope.
class Socket {
  public:
    // SOCK_CLOEXEC keeps the descriptor out of programs this process executes. On failure fd_ is
    // -1, which the destructor skips.
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string officeProgramDir(const std::string& builtFor) {
    const std::string named = environment("UNO_PATH");
    return named.empty() ? builtFor : named;
}

std::string missingForSpreadsheets(const std::string& programDir, const char* display) {
    const std::filesystem::path dir(programDir);
    if (!isFile(dir / "soffice") || !isFile(dir / "soffice.bin") || !isFile(dir / "types.rdb"))
        return "LibreOffice is not installed (no office in " + programDir + ").";
    if (!isFile(dir / "libsclo.so")) return "LibreOffice Calc is not installed.";
    // The office without windows (the "-nogui" packages) lacks every window
    // plugin, and showing a document there ends it.
    bool windows = false;
    std::error_code ignored;
    // A folder that cannot be opened yields no entries, so windows stays false. Comparing rfind
    // from position 0 accepts the prefix only at the start of the name.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        if (entry.path().filename().string().rfind("libvclplug_", 0) == 0) windows = true;
    if (!windows)
        return "This LibreOffice cannot show windows; install libreoffice-calc to export.";
    if (!display || !*display) return "There is no display to show the spreadsheet on.";
    return {};
}

std::string officeProfileDir() {
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty()) config = environment("HOME") + "/.config";
    return config + "/libreoffice/4";
}

std::string pipeNameFor(const std::string& profileDir) {
    // The unsigned char keeps bytes above 127 from being sign-extended. Any change to the hash
    // changes the name, and an office already listening under the old one would not be found.
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : profileDir) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // The name needs 13 characters, 16 hex digits and a final zero, 30 bytes in all.
    char name[48];
    std::snprintf(name, sizeof name, "torvane-calc-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

bool pipeListening(const std::string& pipeName) {
    // Where the office's pipes live: /tmp/OSL_PIPE_<uid>_<name>.
    const std::string path =
        "/tmp/OSL_PIPE_" + std::to_string(static_cast<unsigned long>(::getuid())) + "_" + pipeName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path would leave no room for the final zero copied below.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Socket socket;
    return socket.fd() >= 0 &&
           ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace torvane::spreadsheet

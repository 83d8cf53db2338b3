#include "platform/registry_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/reg_text.h"

namespace torvane::reg {

namespace {

// A file descriptor closed when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// The store's exclusive lock, held for its lifetime.
class StoreLock {
  public:
    explicit StoreLock(const std::string& directory)
        : fd_(::open((directory + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_.get() < 0) return;
        int r;
        do {
            r = ::flock(fd_.get(), LOCK_EX);
        } while (r != 0 && errno == EINTR);
        locked_ = r == 0;
    }
    // Closing the descriptor releases the lock.
    bool locked() const { return locked_; }

  private:
    Fd fd_;
    bool locked_ = false;
};

bool absolute(const char* path) {
    return path && path[0] == '/';
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); absolute(home)) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        absolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return {};
}

bool syncFolder(const std::string& directory) {
    Fd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 && ::fsync(folder.get()) == 0;
}

// Makes a folder, and the ones above it that are missing too, private to the
// user; a folder that exists is left as it is. A folder made here lasts
// through a crash only once the folder holding it is flushed, so that is done
// before the first file goes into it.
bool makeFolders(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) {
        if (errno == EEXIST) return true;
        if (errno != ENOENT) return false;
        const std::size_t slash = path.rfind('/');
        if (slash == 0 || slash == std::string::npos) return false;
        if (!makeFolders(path.substr(0, slash))) return false;
        // Made by another process meanwhile: that one flushes it.
        if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST;
    }
    const std::size_t slash = path.rfind('/');
    return syncFolder(slash == 0 ? std::string("/") : path.substr(0, slash));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool readAll(int fd, std::size_t size, std::string& text) {
    text.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;  // shortened by an editor while we read: take what is there
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return true;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// New files left by writers that were killed before their rename. Only a
// writer holding the lock makes them, so under the lock every one is stale.
void removeStaleFiles(const std::string& directory, const std::string& prefix) {
    DIR* folder = ::opendir(directory.c_str());
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
        }
    }
    ::closedir(folder);
}

}  // namespace

std::string storeDirectory() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); absolute(config)) {
        return std::string(config) + "/registry";
    }
    const std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/.config/registry";
}

HiveFile::~HiveFile() {
    forget();
}

void HiveFile::forget() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
    root_.reset();
    bad_ = false;
}

LONG HiveFile::refresh(const std::string& directory) {
    if (directory.empty()) return ERROR_CANTREAD;
    const std::string path = directory + "/" + hive_ + ".reg";
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno != ENOENT && errno != ENOTDIR) return ERROR_CANTREAD;
        // No file yet: an empty hive, until the first change writes one.
        forget();
        root_ = std::make_unique<Key>(hive_);
        path_ = path;
        return ERROR_SUCCESS;
    }
    struct stat now {};
    if (::fstat(file.get(), &now) != 0) return ERROR_CANTREAD;
    if (fd_ >= 0 && path == path_ && sameFile(now, stat_)) {
        return bad_ ? ERROR_BADDB : ERROR_SUCCESS;
    }
    std::string text;
    if (!readAll(file.get(), static_cast<std::size_t>(now.st_size), text)) return ERROR_CANTREAD;
    forget();
    root_ = readHiveText(text, hive_);
    bad_ = !root_;
    path_ = path;
    stat_ = now;
    fd_ = file.release();
    return bad_ ? ERROR_BADDB : ERROR_SUCCESS;
}

LONG HiveFile::read(const std::function<LONG(const Key& root)>& use) {
    const LONG status = refresh(storeDirectory());
    if (status != ERROR_SUCCESS) return status;
    return use(*root_);
}

LONG HiveFile::modify(const std::function<LONG(Key& root, bool& changed)>& change) {
    const std::string directory = storeDirectory();
    if (directory.empty() || !makeFolders(directory)) return ERROR_CANTWRITE;
    StoreLock lock(directory);
    if (!lock.locked()) return ERROR_CANTWRITE;
    const LONG status = refresh(directory);
    if (status != ERROR_SUCCESS) return status;
    bool changed = false;
    LONG result;
    try {
        result = change(*root_, changed);
        if (result == ERROR_SUCCESS && changed) result = write(directory);
    } catch (...) {
        // The tree may hold half a change: read the file again next time.
        forget();
        throw;
    }
    if (result != ERROR_SUCCESS && changed) forget();
    return result;
}

LONG HiveFile::write(const std::string& directory) {
    const std::string text = writeHiveText(*root_, hive_);
    const std::string prefix = "." + hive_ + ".reg.";
    removeStaleFiles(directory, prefix);
    std::string temporary = directory + "/" + prefix + "XXXXXX";
    // mkostemp makes the file 0600 whatever the umask.
    Fd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return ERROR_CANTWRITE;
    const std::string path = directory + "/" + hive_ + ".reg";
    if (!writeAll(file.get(), text) || ::fsync(file.get()) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ERROR_CANTWRITE;
    }
    // Renamed: the change is in place, but only durable once the folder is.
    struct stat now {};
    if (!syncFolder(directory) || ::fstat(file.get(), &now) != 0) return ERROR_CANTWRITE;
    if (fd_ >= 0) ::close(fd_);
    fd_ = file.release();
    stat_ = now;
    path_ = path;
    bad_ = false;
    return ERROR_SUCCESS;
}

}  // namespace torvane::reg

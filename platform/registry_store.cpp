#include "platform/registry_store.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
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

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Folders holding a change (a file renamed into them, a folder made in them)
// whose flush failed. The change is in place but a crash can still undo it,
// so it is flushed again before any later call reports success; a call that
// finds nothing to change would otherwise report as durable what is not.
// Process-wide: the hives share their folders.
class PendingFlushes {
  public:
    void add(const std::string& folder) {
        std::lock_guard<std::mutex> lock(mutex_);
        folders_.insert(folder);
    }
    // Flushes every pending folder; true once none is left. A folder removed
    // meanwhile holds nothing left to keep.
    bool flush() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = folders_.begin(); it != folders_.end();) {
            const bool done = syncFolder(*it) || errno == ENOENT || errno == ENOTDIR;
            it = done ? folders_.erase(it) : std::next(it);
        }
        return folders_.empty();
    }

  private:
    std::mutex mutex_;
    std::set<std::string> folders_;
};

PendingFlushes& pendingFlushes() {
    static PendingFlushes* const pending = new PendingFlushes;
    return *pending;
}

// Makes a folder, and the ones above it that are missing too, private to the
// user; a folder that exists is left as it is. A folder made here lasts
// through a crash only once the folder holding it is flushed: that flush is
// made pending, and pending flushes are done before the first file goes in.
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
    pendingFlushes().add(folderOf(path));
    return true;
}

// Where a write of the hive file at `path` goes: the file itself, or the file
// a symbolic link in its place leads to (through any chain of links), so that
// the link keeps leading to the values written. Empty when the chain loops or
// cannot be read.
std::string writeTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) return errno == ENOENT ? path : std::string();
        if (!S_ISLNK(link.st_mode)) return path;
        std::string target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 4096) + 1,
                           '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return {};
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    return {};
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

// The new file of a write is named prefix + this, with the X made unique.
constexpr std::string_view kTemporarySuffix = "tmp-XXXXXX";

// A name the store gives its new files for the hive file `name`: exactly
// "." name ".tmp-" and six letters or digits, as mkostemp fills them in.
bool isTemporaryName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + kTemporarySuffix.size() ||
        entry.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view rest = entry.substr(prefix.size());
    const std::string_view fixed = kTemporarySuffix.substr(0, kTemporarySuffix.find('X'));
    if (rest.substr(0, fixed.size()) != fixed) return false;
    for (const char c : rest.substr(fixed.size())) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// New files left by writers that were killed before their rename. Only a
// writer holding the lock makes them, so under the lock every one is stale.
// Nothing else is touched: a user's own files beside the hive, links and
// files of other users stay.
void removeStaleFiles(const std::string& directory, const std::string& prefix) {
    DIR* folder = ::opendir(directory.c_str());
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat file {};
        if (isTemporaryName(entry->d_name, prefix) &&
            ::fstatat(::dirfd(folder), entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(file.st_mode) && file.st_uid == ::geteuid()) {
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
        }
    }
    ::closedir(folder);
}

}  // namespace

bool flushPendingFolders() {
    return pendingFlushes().flush();
}

std::string storeDirectory() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); absolute(config)) {
        return std::string(config) + "/registry";
    }
    const std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/.config/registry";
}

std::string machineStoreDirectory() {
    if (const char* folder = std::getenv("TORVANE_MACHINE_REGISTRY_DIR"); absolute(folder)) {
        return folder;
    }
    // Beside the library that holds this code: the package's own folder once
    // installed, and a folder no package fills in a build tree, so that a
    // build's tests never see what an installed package registered.
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&machineStoreDirectory), &info) || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    if (!::realpath(info.dli_fname, resolved)) return {};
    return folderOf(resolved) + "/registry";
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
    // Not blocking: a FIFO in the file's place would wait for a writer forever.
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
    // A folder, FIFO, socket or device is no hive, and is never written over.
    if (!S_ISREG(now.st_mode)) return ERROR_BADDB;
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
    const LONG status = refresh(directory_());
    if (status != ERROR_SUCCESS) return status;
    return use(*root_);
}

LONG HiveFile::modify(const std::function<LONG(Key& root, bool& changed)>& change) {
    const std::string directory = directory_();
    if (directory.empty() || !makeFolders(directory)) return ERROR_CANTWRITE;
    StoreLock lock(directory);
    if (!lock.locked() || !flushPendingFolders()) return ERROR_CANTWRITE;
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
    const std::string path = directory + "/" + hive_ + ".reg";
    // Through a link in the hive's place, the file it leads to is replaced,
    // never the link: replacing the link would leave its target with the old
    // values and later reads on another file.
    const std::string target = writeTarget(path);
    if (target.empty()) return ERROR_CANTWRITE;
    const std::string folder = folderOf(target);
    const std::string prefix = "." + target.substr(folder.size() + 1) + ".";
    removeStaleFiles(folder, prefix);
    std::string temporary = folder + "/" + prefix + std::string(kTemporarySuffix);
    // mkostemp makes the file 0600 whatever the umask.
    Fd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return ERROR_CANTWRITE;
    if (!writeAll(file.get(), text) || ::fsync(file.get()) != 0 ||
        ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ERROR_CANTWRITE;
    }
    // Renamed: the change is in place, but only durable once the folder is.
    pendingFlushes().add(folder);
    struct stat now {};
    if (!pendingFlushes().flush() || ::fstat(file.get(), &now) != 0) return ERROR_CANTWRITE;
    if (fd_ >= 0) ::close(fd_);
    fd_ = file.release();
    stat_ = now;
    path_ = path;
    bad_ = false;
    return ERROR_SUCCESS;
}

}  // namespace torvane::reg

// The store under disk faults: every file system call of a change fails in
// turn with ENOSPC, EIO and EROFS. A call may then fail, but it never reports
// success while a crash could still undo its change, the hive always holds
// the old values or the new ones, and the same call made again once the disk
// is well brings the change safely to disk.
//
// This program stands in for the store's file system calls (the registry
// functions' library calls them here) and keeps a model of what would survive
// a crash: a folder whose entries changed is unsafe until it is flushed, a
// file written to is unsafe until it is flushed.

#include "platform/winreg.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "tests/platform/config_home.h"

namespace {

struct Faults {
    std::string under;  // only calls on paths below this count
    int calls = 0;      // calls counted so far
    int failAt = 0;     // the call that fails (from 1), 0 for none
    int error = 0;
    std::set<std::string> unsafeFolders;
    std::set<std::pair<dev_t, ino_t>> unsafeFiles;
    std::string misordered;  // a file renamed into place before it was flushed
};

Faults& faults() {
    static Faults state;
    return state;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// True when the call on `path` is to fail now.
bool failNow(const std::string& path) {
    Faults& f = faults();
    if (f.under.empty() || path.rfind(f.under, 0) != 0) return false;
    if (++f.calls != f.failAt) return false;
    errno = f.error;
    return true;
}

std::pair<dev_t, ino_t> idOf(int fd) {
    struct stat s {};
    ::fstat(fd, &s);
    return {s.st_dev, s.st_ino};
}

}  // namespace

extern "C" int mkdir(const char* path, mode_t mode) {
    if (failNow(path)) return -1;
    const int r = real<int (*)(const char*, mode_t)>("mkdir")(path, mode);
    if (r == 0) faults().unsafeFolders.insert(folderOf(path));
    return r;
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (failNow(path)) return -1;
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

extern "C" int mkostemp(char* pattern, int flags) {
    if (failNow(pattern)) return -1;
    return real<int (*)(char*, int)>("mkostemp")(pattern, flags);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    const bool counted = fd > 2;
    const std::string path = counted ? pathOf(fd) : std::string();
    if (counted && failNow(path)) return -1;
    const ssize_t n = real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
    if (n > 0 && counted && path.rfind(faults().under, 0) == 0 && !faults().under.empty())
        faults().unsafeFiles.insert(idOf(fd));
    return n;
}

extern "C" int fsync(int fd) {
    const std::string path = pathOf(fd);
    if (failNow(path)) return -1;
    const int r = real<int (*)(int)>("fsync")(fd);
    if (r == 0) {
        faults().unsafeFolders.erase(path);
        faults().unsafeFiles.erase(idOf(fd));
    }
    return r;
}

// A file removed can no longer come back after a crash, flushed or not; and
// its inode may be reused by a file that has nothing to do with it.
void forget(const struct stat& s) { faults().unsafeFiles.erase({s.st_dev, s.st_ino}); }

extern "C" int unlink(const char* path) {
    struct stat s {};
    const bool known = ::lstat(path, &s) == 0;
    const int r = real<int (*)(const char*)>("unlink")(path);
    if (r == 0 && known) forget(s);
    return r;
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
    struct stat s {};
    const bool known = ::fstatat(folder, path, &s, AT_SYMLINK_NOFOLLOW) == 0;
    const int r = real<int (*)(int, const char*, int)>("unlinkat")(folder, path, flags);
    if (r == 0 && known) forget(s);
    return r;
}

extern "C" int rename(const char* from, const char* to) {
    if (failNow(to)) return -1;
    struct stat s {};
    const bool known = ::stat(from, &s) == 0;
    struct stat replaced {};
    const bool replaces = ::lstat(to, &replaced) == 0;
    const int r = real<int (*)(const char*, const char*)>("rename")(from, to);
    if (r == 0) {
        if (replaces) forget(replaced);
        if (known && faults().unsafeFiles.count({s.st_dev, s.st_ino}))
            faults().misordered = std::string(from) + " renamed before it was flushed";
        faults().unsafeFolders.insert(folderOf(to));
    }
    return r;
}

namespace {

using namespace std::string_literals;

LONG setValue(const char* name, const std::string& data) {
    HKEY key = nullptr;
    LONG r = RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Faults", &key);
    if (r == 0) {
        r = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size()));
    }
    RegCloseKey(key);
    return r;
}

std::string getValue(const char* name) {
    HKEY key = nullptr;
    LONG r = RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Faults", &key);
    char data[64] = {};
    DWORD size = sizeof data;
    if (r == 0)
        r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return r == 0 ? std::string(data, size) : "error " + std::to_string(r);
}

LONG createKey(const char* path) {
    HKEY key = nullptr;
    const LONG r = RegCreateKeyA(HKEY_CURRENT_USER, path, &key);
    RegCloseKey(key);
    return r;
}

LONG deleteValue(const char* name) {
    HKEY key = nullptr;
    LONG r = RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Faults", &key);
    if (r == 0) r = RegDeleteValueA(key, name);
    RegCloseKey(key);
    return r;
}

struct Scenario {
    const char* name;
    bool newStore;                 // the store's folders do not exist yet
    std::function<LONG()> change;  // made once with a fault, then again
    LONG again;                    // what the repeat returns once the first took effect
    std::string before, after;     // value "a" before and after the change
};

const Scenario kScenarios[] = {
    {"first value of a new store", true, [] { return setValue("a", "new\0"s); }, 0, "error 2",
     "new\0"s},
    {"value changed", false, [] { return setValue("a", "new\0"s); }, 0, "old\0"s, "new\0"s},
    {"value deleted", false, [] { return deleteValue("a"); }, ERROR_FILE_NOT_FOUND, "old\0"s,
     "error 2"},
    {"key made", false, [] { return createKey("Software\\Faults\\Sub"); }, 0, "old\0"s, "old\0"s},
};

// Points the store at a fresh folder; the old value is written unless the
// store is to be new.
void prepare(const Scenario& s, const std::filesystem::path& home) {
    const std::string config = (home / "config").string();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    faults() = Faults{};
    if (!s.newStore) {
        ASSERT_EQ(setValue("a", "old\0"s), ERROR_SUCCESS);
    }
    faults().unsafeFolders.clear();
    faults().unsafeFiles.clear();
    faults().under = home.string();
}

std::string unsafeText() {
    std::string text = faults().misordered;
    for (const auto& folder : faults().unsafeFolders) text += " folder " + folder;
    if (!faults().unsafeFiles.empty()) text += " and unflushed files";
    return text;
}

TEST(RegistryFaults, EveryFailingCallLeavesOldOrNewAndNoFalseSuccess) {
    int cases = 0;
    for (const Scenario& s : kScenarios) {
        // The calls a change makes when nothing fails.
        int calls;
        {
            torvane::test::ConfigHome home;
            prepare(s, home.path());
            ASSERT_EQ(s.change(), ERROR_SUCCESS) << s.name;
            calls = faults().calls;
            EXPECT_EQ(unsafeText(), "") << s.name;
            faults().under.clear();
        }
        for (int at = 1; at <= calls; ++at) {
            for (const int error : {ENOSPC, EIO, EROFS}) {
                SCOPED_TRACE(std::string(s.name) + ", call " + std::to_string(at) + " fails with " +
                             std::strerror(error));
                ++cases;
                torvane::test::ConfigHome home;
                prepare(s, home.path());
                faults().failAt = at;
                faults().error = error;
                const LONG first = s.change();
                faults().failAt = 0;
                if (first == ERROR_SUCCESS) {
                    EXPECT_EQ(unsafeText(), "");
                } else {
                    EXPECT_TRUE(first == ERROR_CANTWRITE || first == ERROR_CANTREAD) << first;
                }
                const std::string seen = getValue("a");
                EXPECT_TRUE(seen == s.before || seen == s.after) << seen;

                const LONG again = s.change();
                EXPECT_TRUE(again == ERROR_SUCCESS || again == s.again) << again;
                EXPECT_EQ(unsafeText(), "");
                EXPECT_EQ(getValue("a"), s.after);
                faults().under.clear();
            }
        }
    }
    EXPECT_GT(cases, 100);
}

}  // namespace

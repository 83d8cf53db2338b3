// What reaches the disk, and in which order, when the store takes a change:
// the new file is flushed before it is renamed over the old one, the folder
// after the rename, and a folder made for the store is flushed into the one
// holding it. The file system calls are watched by standing in for fsync and
// rename in this program, which the registry functions' library then calls.

#include "platform/winreg.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/config_home.h"

namespace {

// "fsync <path>" and "rename <from> <to>", in the order they were made.
std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n < 0 ? "?" : std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    calls().push_back("fsync " + pathOf(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real =
        reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    calls().push_back("rename " + std::string(from) + " " + to);
    return real(from, to);
}

namespace {

LONG createKey(const char* path) {
    HKEY key = nullptr;
    const LONG r = RegCreateKeyA(HKEY_CURRENT_USER, path, &key);
    RegCloseKey(key);
    return r;
}

// The place of the first call that is `call`, or that starts with it when
// `prefix` is set; -1 when there is none.
int placeOf(const std::string& call, bool prefix = false) {
    for (std::size_t i = 0; i < calls().size(); ++i) {
        if (prefix ? calls()[i].rfind(call, 0) == 0 : calls()[i] == call)
            return static_cast<int>(i);
    }
    return -1;
}

// The place of the last call that is `call`, or -1.
int lastPlaceOf(const std::string& call) {
    for (std::size_t i = calls().size(); i-- > 0;)
        if (calls()[i] == call) return static_cast<int>(i);
    return -1;
}

std::string logText() {
    std::string text;
    for (const std::string& call : calls()) text += call + "\n";
    return text;
}

TEST(RegistryDurability, TheNewFileThenItsFolderAndAnyFolderMadeForIt) {
    torvane::test::ConfigHome home;
    // A configuration folder that does not exist yet, as on a new account.
    const std::string config = (home.path() / "config").string();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string folder = config + "/registry";
    const std::string temporary = folder + "/.HKEY_CURRENT_USER.reg.";
    const std::string hive = folder + "/HKEY_CURRENT_USER.reg";

    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first change" : "second change");
        calls().clear();
        ASSERT_EQ(createKey(first ? "Software\\First" : "Software\\Second"), ERROR_SUCCESS);

        const int renamed = placeOf("rename " + temporary, true);
        ASSERT_GE(renamed, 0) << logText();
        const std::string& rename = calls()[static_cast<std::size_t>(renamed)];
        EXPECT_EQ(rename.substr(rename.rfind(' ') + 1), hive);
        const int fileFlushed = placeOf("fsync " + temporary, true);
        EXPECT_GE(fileFlushed, 0) << logText();
        EXPECT_LT(fileFlushed, renamed) << logText();
        EXPECT_GT(lastPlaceOf("fsync " + folder), renamed) << logText();

        // The two folders made for the first change are flushed into the
        // folders holding them before the file goes in; later changes make
        // no folder.
        const int configFlushed = placeOf("fsync " + home.path().string());
        const int folderMadeFlushed = placeOf("fsync " + config);
        if (first) {
            EXPECT_GE(configFlushed, 0) << logText();
            EXPECT_LT(configFlushed, renamed) << logText();
            EXPECT_GE(folderMadeFlushed, 0) << logText();
            EXPECT_LT(folderMadeFlushed, renamed) << logText();
        } else {
            EXPECT_EQ(configFlushed, -1) << logText();
            EXPECT_EQ(folderMadeFlushed, -1) << logText();
        }
    }
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
}

}  // namespace

// The store on disk: where it is, what it looks like, that another process
// reads back exactly what was written, that hand edits are read, that a file
// it cannot read is left alone, and that its files are private.

#include "platform/winreg.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/child_run.h"
#include "tests/platform/child_process.h"
#include "tests/platform/config_home.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Creates the key at path, with any missing parents, and writes one value through it. The data
// goes in byte for byte, so a string's terminating NUL is stored only if the caller put it in
// data. Returns the first nonzero result, or 0; the result of the close is not looked at.
LONG setValue(const char* path, const char* name, DWORD kind, const std::string& data,
              HKEY root = HKEY_CURRENT_USER) {
    HKEY key = nullptr;
    LONG r = RegCreateKeyA(root, path, &key);
    if (r == 0) {
        r = RegSetValueExA(key, name, 0, kind, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size()));
    }
    RegCloseKey(key);
    return r;
}

// The value's data, or "error N".
std::string getValue(const char* path, const char* name, HKEY root = HKEY_CURRENT_USER) {
    HKEY key = nullptr;
    LONG r = RegOpenKeyA(root, path, &key);
    std::string data;
    DWORD size = 0;
    // The first query passes no buffer and only learns the size, so that data can be resized to
    // fit before the second query fills it.
    if (r == 0) r = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size);
    if (r == 0) {
        data.resize(size);
        r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                             &size);
    }
    RegCloseKey(key);
    return r == 0 ? data : "error " + std::to_string(r);
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a file whole under a new inode, as an editor that saves by rename does.
void replaceFile(const fs::path& path, const std::string& text) {
    // The new file lies in the same folder as the old one, because a rename cannot cross file
    // systems.
    const fs::path temporary = path.string() + ".edit";
    // The unnamed stream is closed at the end of this statement, so the whole text is written out
    // before the rename.
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, path);
}

// Two lower-case digits per byte, and "-" for no bytes, so that a field in a line split by blanks
// is never missing.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Taken as unsigned, since a negative char would index before the digits for bytes from 0x80
    // up.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out.empty() ? "-" : out;
}

// GoogleTest makes a new fixture object for each test, so each test has its own home_.
class RegistryStore : public ::testing::Test {
  protected:
    torvane::test::ConfigHome home_;
};

TEST_F(RegistryStore, AnotherProcessReadsEveryKindAndByteBack) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    // The s suffix keeps NULs inside a literal: without it "ab\0cd\0" would end after "ab". The
    // order matters too, as the dump is compared as one text in the order of writing.
    const struct {
        std::string name;
        DWORD kind;
        std::string data;
    } values[] = {
        {"", REG_SZ, "default\0"s},
        {"server", REG_SZ, "sql01\\crm \"main\"\0"s},
        {"nul inside", REG_SZ, "ab\0cd\0"s},
        {"no terminator", REG_SZ, "abc"},
        {"empty", REG_SZ, ""},
        {"caf\xe9 \x80\x81\x9d\xff", REG_SZ, "\xe9\x81\x8d\x8f\x90\x9d\x7f\t\0"s},
        {"expand", REG_EXPAND_SZ, "%TEMP%\0"s},
        {"binary", REG_BINARY, everyByte},
        {"dword", REG_DWORD, "\xff\xff\xff\xff"s},
        {"short dword", REG_DWORD, "\x01"s},
        {"multi", REG_MULTI_SZ, "a\0b\0\0"s},
        {"qword", REG_QWORD, "\1\2\3\4\5\6\7\x80"s},
        {"@", REG_NONE, ""},
        {"odd kind", 0xFFFFFFFF, "z"},
    };
    // One line per value: name in hex, kind in decimal, data in hex. The value "@" of kind
    // REG_NONE with no data gives "40 0 -".
    std::string expected;
    for (const auto& v : values) {
        ASSERT_EQ(setValue("Software\\Round \xe9 Trip", v.name.c_str(), v.kind, v.data), 0)
            << v.name;
        expected += hex(v.name) + " " + std::to_string(v.kind) + " " + hex(v.data) + "\n";
    }
    // The child asks for the key in capitals, with 0xC9 for the 0xE9 it was created with, so key
    // names must match without regard to case beyond ASCII as well.
    const auto run = torvane::test::runChild({"dump", "SOFTWARE\\ROUND \xc9 TRIP"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}

TEST_F(RegistryStore, TheFileIsTextAPersonCanRead) {
    ASSERT_EQ(setValue("Software\\Quennel\\Torvane\\Connection Settings", "server", REG_SZ,
                       "sql01\\crm\0"s),
              0);
    // The four bytes are little-endian, so 2a 00 00 00 appears in the file as dword:0000002a. The
    // name's single byte 0xE9 appears as the UTF-8 pair c3 a9.
    ASSERT_EQ(setValue("Software\\Quennel\\Torvane\\Connection Settings", "caf\xe9", REG_DWORD,
                       "\x2a\0\0\0"s),
              0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Empty Key", &key), 0);
    RegCloseKey(key);
    // Each parent key has a section of its own. Keys are sorted, so "Empty Key" comes before
    // "Quennel" though it was created later, while values keep the order they were written in.
    EXPECT_EQ(readFile(home_.hiveFile()),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Empty Key]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Quennel]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Quennel\\Torvane]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Quennel\\Torvane\\Connection Settings]\n"
              "\"server\"=\"sql01\\\\crm\"\n"
              "\"caf\xc3\xa9\"=dword:0000002a\n"
              "\n");
}

TEST_F(RegistryStore, HandEditsAndOtherProcessesWritesAreSeen) {
    ASSERT_EQ(setValue("Software\\Edited", "a", REG_SZ, "before\0"s), 0);
    // Reading before the edit gives the store a chance to hold on to the old contents, which the
    // later reads must not return.
    ASSERT_EQ(getValue("Software\\Edited", "a"), "before\0"s);

    // Unlike the store's own output, this has CRLF line ends, a comment, names in another case, no
    // blank lines and no sections for the parent keys.
    replaceFile(home_.hiveFile(),
                "REGEDIT4\r\n"
                "; edited by hand\r\n"
                "[HKEY_CURRENT_USER\\software\\EDITED]\r\n"
                "\"A\"=\"\xc3\xa9t\xc3\xa9\"\r\n"
                "\"n\"=dword:ffffffff\r\n");
    // The UTF-8 text comes back in the single-byte code page with a NUL added: c3 a9 74 c3 a9 is
    // read as e9 74 e9 00.
    EXPECT_EQ(getValue("Software\\Edited", "a"), "\xe9t\xe9\0"s);
    EXPECT_EQ(getValue("Software\\Edited", "N"), "\xff\xff\xff\xff"s);

    // Rewritten in place, the same inode: still noticed.
    std::ofstream(home_.hiveFile(), std::ios::binary | std::ios::trunc)
        << "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Edited]\n\"a\"=\"in place, longer\"\n";
    EXPECT_EQ(getValue("Software\\Edited", "a"), "in place, longer\0"s);

    const auto run = torvane::test::runChild({"set", "Software\\Edited", "a", "from afar"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(getValue("Software\\Edited", "a"), "from afar\0"s);
}

TEST_F(RegistryStore, AFileThatCannotBeReadIsKeptAndEveryCallSaysSo) {
    ASSERT_EQ(setValue("Software\\Kept", "a", REG_SZ, "a\0"s), 0);
    ASSERT_EQ(setValue("Software\\Other Hive", "a", REG_SZ, "a\0"s, HKEY_LOCAL_MACHINE), 0);
    // Opened while the file is still good, so that calls on an existing handle are tried as well
    // as calls that open one.
    HKEY open = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Kept", &open), 0);

    // The text stops inside a quoted string, with neither a closing quote nor a line end.
    const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kept]\n\"a\"=\"cut sh";
    replaceFile(home_.hiveFile(), broken);
    const auto before = fs::last_write_time(home_.hiveFile());

    HKEY key = nullptr;
    DWORD size = 0;
    const BYTE data[] = "x";
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Kept", &key), ERROR_BADDB);
    // Classes root is expected to fail too, though only the current user's hive file was replaced.
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "", &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &key), ERROR_BADDB);
    EXPECT_EQ(RegQueryValueExA(open, "a", nullptr, nullptr, nullptr, &size), ERROR_BADDB);
    EXPECT_EQ(RegSetValueExA(open, "a", 0, REG_SZ, data, 2), ERROR_BADDB);
    EXPECT_EQ(RegDeleteValueA(open, "a"), ERROR_BADDB);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kept"), ERROR_BADDB);
    EXPECT_EQ(RegCloseKey(open), 0);

    EXPECT_EQ(readFile(home_.hiveFile()), broken);
    // An unchanged time shows that the file was not even rewritten with the same bytes.
    EXPECT_EQ(fs::last_write_time(home_.hiveFile()), before);
    // Only the lock and the hives may be in the folder, so a failed call must not leave a
    // temporary file behind.
    for (const auto& entry : fs::directory_iterator(home_.folder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == ".lock" || (name.size() > 4 && name.substr(name.size() - 4) == ".reg"))
            << name;
    }
    // The other hives go on working.
    EXPECT_EQ(getValue("Software\\Other Hive", "a", HKEY_LOCAL_MACHINE), "a\0"s);

    // Once repaired, the hive is used again.
    replaceFile(home_.hiveFile(), broken + "\"\n");
    EXPECT_EQ(getValue("Software\\Kept", "a"), "cut sh\0"s);
    EXPECT_EQ(setValue("Software\\Kept", "b", REG_SZ, "b\0"s), 0);
}

TEST_F(RegistryStore, FilesArePrivateToTheUser) {
    // With no umask the modes checked below are the ones the store asks for itself. The old mask
    // is put back before the assertion, which would leave the test on failure.
    const mode_t old = ::umask(0);
    const LONG r = setValue("Software\\Private", "a", REG_SZ, "a\0"s);
    ::umask(old);
    ASSERT_EQ(r, 0);
    const auto mode = [](const fs::path& p) {
        struct stat s {};
        EXPECT_EQ(::stat(p.c_str(), &s), 0) << p;
        // Drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
        // sticky.
        return s.st_mode & 07777;
    };
    EXPECT_EQ(mode(home_.folder()), 0700u);
    EXPECT_EQ(mode(home_.hiveFile()), 0600u);
    EXPECT_EQ(mode(home_.folder() / ".lock"), 0600u);
}

TEST_F(RegistryStore, ReadingMakesNoFilesAndWritingClearsLeftovers) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software", &key), ERROR_FILE_NOT_FOUND);
    // The root itself opens even when no hive file exists, and looking up a value in it reports
    // "not found".
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "", &key), 0);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "a", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_FALSE(fs::exists(home_.folder()));

    ASSERT_EQ(setValue("Software", "a", REG_SZ, "a\0"s), 0);
    // What a writer killed before its rename leaves behind.
    const fs::path leftover = home_.folder() / ".HKEY_CURRENT_USER.reg.tmp-Ab12Cd";
    std::ofstream(leftover) << "REGEDIT4\n";
    // The user's own files with names alike, and a link of that very name.
    const fs::path own = home_.path() / "own";
    std::ofstream(own) << "mine\n";
    // Each name misses the leftover pattern in one way: another ending, something after the six
    // characters, an underscore among them, or another hive's name.
    const std::vector<fs::path> kept = {
        home_.folder() / ".HKEY_CURRENT_USER.reg.bak",
        home_.folder() / ".HKEY_CURRENT_USER.reg.backup",
        home_.folder() / ".HKEY_CURRENT_USER.reg.tmp-Ab12Cd.old",
        home_.folder() / ".HKEY_CURRENT_USER.reg.tmp-Ab_2Cd",
        home_.folder() / ".HKEY_LOCAL_MACHINE.reg.tmp-Ab12Cd",
    };
    for (const fs::path& file : kept) std::ofstream(file) << "mine\n";
    const fs::path link = home_.folder() / ".HKEY_CURRENT_USER.reg.tmp-Zz99Zz";
    fs::create_symlink(own, link);
    // This second write is the one that clears up. It must take the regular file, and leave both
    // the link and what the link points to.
    ASSERT_EQ(setValue("Software", "b", REG_SZ, "b\0"s), 0);
    EXPECT_FALSE(fs::exists(leftover));
    for (const fs::path& file : kept) EXPECT_EQ(readFile(file), "mine\n") << file;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(own), "mine\n");
}

TEST_F(RegistryStore, AHiveThatIsNoRegularFileFailsAtOnce) {
    // Opening a FIFO for reading normally waits for a writer, so a plain open of the first one
    // could hang.
    const std::function<void(const fs::path&)> makers[] = {
        [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
        [](const fs::path& p) { fs::create_directory(p); },
        [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
    };
    for (const auto& make : makers) {
        fs::create_directories(home_.folder());
        make(home_.hiveFile());
        // Run in a child with a time limit, so that a call that blocks fails this test instead of
        // stopping the whole run.
        const auto outcome = torvane::testing::runInChild(
            [] {
                HKEY key = nullptr;
                std::string results = std::to_string(RegOpenKeyA(HKEY_CURRENT_USER, "", &key));
                results += " " + std::to_string(setValue("Software", "a", REG_SZ, "a\0"s));
                results += " " + getValue("Software", "a");
                return results;
            },
            std::chrono::seconds(10));
        ASSERT_TRUE(outcome.finished) << "a registry call did not return";
        // 1009 is ERROR_BADDB, here from the open, the write and the read in turn.
        EXPECT_EQ(outcome.text, "1009 1009 error 1009");
        fs::remove(home_.hiveFile());
    }
}

TEST_F(RegistryStore, AHiveThatIsALinkIsWrittenThrough) {
    const fs::path elsewhere = home_.path() / "elsewhere";
    fs::create_directories(elsewhere / "deeper");
    const struct {
        const char* name;
        fs::path target;  // the file the values end up in
        fs::path linkTo;  // what the hive's link says
    } links[] = {
        {"absolute", elsewhere / "hive.reg", elsewhere / "hive.reg"},
        {"relative", elsewhere / "relative.reg", "../elsewhere/relative.reg"},
        {"chain", elsewhere / "deeper" / "end.reg", elsewhere / "chain.reg"},
    };
    // The third hive link leads to this second link, which is itself relative to its own folder.
    fs::create_symlink("deeper/end.reg", elsewhere / "chain.reg");
    int round = 0;
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        const std::string text = "round " + std::to_string(++round);
        const std::string value = text + "\0"s;
        // No hive exists at the start of a round, so this makes a regular file, which is then
        // moved to the target and replaced by a link.
        ASSERT_EQ(setValue("Software\\Linked", "a", REG_SZ, "before\0"s), 0);
        fs::rename(home_.hiveFile(), l.target);
        fs::create_symlink(l.linkTo, home_.hiveFile());
        ASSERT_EQ(setValue("Software\\Linked", "a", REG_SZ, value), 0);
        // A rename onto the link's own name would have turned it into a regular file and left the
        // target with "before".
        EXPECT_TRUE(fs::is_symlink(home_.hiveFile()));
        EXPECT_NE(readFile(l.target).find("\"a\"=\"" + text + "\""), std::string::npos);
        EXPECT_EQ(getValue("Software\\Linked", "a"), value);
        const auto run = torvane::test::runChild({"dump", "Software\\Linked"});
        EXPECT_NE(run.out.find(hex(value)), std::string::npos) << run.out;
        // Temporary files made next to the target must be gone as well.
        for (const auto& entry : fs::recursive_directory_iterator(elsewhere))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << entry.path();
        // Removes the link and not its target, so the next round starts without a hive.
        fs::remove(home_.hiveFile());
    }
}

TEST(RegistryStoreLocation, WithoutXdgConfigHomeTheStoreIsInHomeConfig) {
    torvane::test::ConfigHome home;  // a private home for this test
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.path().c_str(), 1);
    // An empty or relative setting counts as none, and must not create a folder under the working
    // directory.
    for (const char* config : {"", "relative/config"}) {
        ::setenv("XDG_CONFIG_HOME", config, 1);
        EXPECT_EQ(setValue("Software", "a", REG_SZ, "a\0"s), 0);
        EXPECT_TRUE(fs::exists(home.path() / ".config/registry/HKEY_CURRENT_USER.reg")) << config;
        EXPECT_FALSE(fs::exists("relative"));
    }
    ::unsetenv("XDG_CONFIG_HOME");
    // With the variable unset altogether, the value written above is found in the same place.
    EXPECT_EQ(getValue("Software", "a"), "a\0"s);
    ::setenv("HOME", saved.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
}

}  // namespace

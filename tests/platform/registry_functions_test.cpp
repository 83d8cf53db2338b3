// The registry functions as callers use them: handles, paths, names, values
// and the result codes of each failure.

#include "platform/winreg.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/config_home.h"

namespace {

using namespace std::string_literals;

// Googletest builds a new fixture object for each test, so home_ is constructed before SetUp
// writes its first key and destroyed after the test body. The tests can therefore rely on the keys
// SetUp makes, and on those alone. The static helpers report failure in different ways: open()
// records a test failure itself, while set() and get() return the result code for the caller to
// check.
class RegistryFunctions : public ::testing::Test {
  protected:
    // Software\Tests\Key with a value "v" = "abc" and an empty subkey "Sub".
    void SetUp() override {
        HKEY key = nullptr;
        // Creating the deepest level also makes Software, Tests and Key above it. The handle that
        // comes back belongs to Sub, so it is closed and Key is opened separately to receive the
        // value.
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tests\\Key\\Sub", &key), 0);
        ASSERT_EQ(RegCloseKey(key), 0);
        key = open("Software\\Tests\\Key");
        // The s suffix keeps the written \0 in the string, so four bytes are stored. Later tests
        // count on that size of 4.
        ASSERT_EQ(set(key, "v", REG_SZ, "abc\0"s), 0);
        ASSERT_EQ(RegCloseKey(key), 0);
    }

    // A function that returns a value cannot use ASSERT_EQ, so a failed open is recorded with
    // EXPECT_EQ and the test goes on with whatever handle the call left. The caller owns the
    // handle and has to close it.
    static HKEY open(const char* path, HKEY root = HKEY_CURRENT_USER) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyA(root, path, &key), 0) << path;
        return key;
    }

    // Passes exactly data.size() bytes and adds no terminator. A caller that wants a terminated
    // string must put the \0 in the data, which lets other tests store text without one.
    static LONG set(HKEY key, const char* name, DWORD kind, const std::string& data) {
        return RegSetValueExA(key, name, 0, kind, reinterpret_cast<const BYTE*>(data.data()),
                              static_cast<DWORD>(data.size()));
    }

    // The kind and bytes of a value, read as the Registry class does: size
    // first, then a buffer of that size.
    static LONG get(HKEY key, const char* name, DWORD& kind, std::string& data) {
        DWORD size = 0;
        kind = 0;
        // A null buffer asks for the size alone. If this call fails, its code is returned and data
        // keeps its former content.
        LONG r = RegQueryValueExA(key, name, nullptr, &kind, nullptr, &size);
        if (r != 0) return r;
        data.assign(size, '\0');
        r = RegQueryValueExA(key, name, nullptr, &kind, reinterpret_cast<BYTE*>(data.data()),
                             &size);
        // size is both input and output, so the string is cut to the count the second call
        // reported, not the one it was allocated with.
        data.resize(size);
        return r;
    }

    torvane::test::ConfigHome home_;
};

// The hive handles are 32-bit negative numbers widened to pointer size. With 64-bit pointers
// HKEY_CURRENT_USER, INT32_MIN + 1 or 0x80000001, has to become 0xFFFFFFFF80000001. A
// zero-extended constant would fail the comparison.
TEST_F(RegistryFunctions, HandleValuesAndTypesAreThoseOfWindows) {
    static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(HKEY) == sizeof(void*));
    const struct {
        HKEY hive;
        int32_t value;
    } hives[] = {
        {HKEY_CLASSES_ROOT, INT32_MIN},         {HKEY_CURRENT_USER, INT32_MIN + 1},
        {HKEY_LOCAL_MACHINE, INT32_MIN + 2},    {HKEY_USERS, INT32_MIN + 3},
        {HKEY_PERFORMANCE_DATA, INT32_MIN + 4}, {HKEY_CURRENT_CONFIG, INT32_MIN + 5},
        {HKEY_DYN_DATA, INT32_MIN + 6},
    };
    for (const auto& h : hives) {
        // Sign-extended: a Long from an automation caller converts to the same handle.
        EXPECT_EQ(reinterpret_cast<intptr_t>(h.hive), static_cast<intptr_t>(h.value));
    }
}

TEST_F(RegistryFunctions, OpenGivesResultCodesOfWindows) {
    // Opened and closed before the table is built, so that the table can hold a handle value that
    // was valid once. It must be refused just like one that was never given out.
    HKEY closed = open("Software");
    ASSERT_EQ(RegCloseKey(closed), 0);
    // These two lengths sit on either side of the limit for one level of a path. 255 characters
    // are a legal name that merely does not exist, while 256 are refused as a parameter before
    // existence matters.
    const std::string level255(255, 'x');
    const std::string level256(256, 'x');
    const struct {
        const char* what;
        HKEY root;
        const char* path;
        LONG expected;
    } cases[] = {
        {"existing key", HKEY_CURRENT_USER, "Software\\Tests\\Key", 0},
        {"other case", HKEY_CURRENT_USER, "SOFTWARE\\tests\\kEY", 0},
        {"empty path opens the root", HKEY_CURRENT_USER, "", 0},
        {"null path opens the root", HKEY_CURRENT_USER, nullptr, 0},
        {"trailing backslash", HKEY_CURRENT_USER, "Software\\Tests\\", 0},
        {"missing key", HKEY_CURRENT_USER, "Software\\Missing", ERROR_FILE_NOT_FOUND},
        {"missing level above", HKEY_CURRENT_USER, "Nope\\Key", ERROR_FILE_NOT_FOUND},
        {"leading backslash", HKEY_CURRENT_USER, "\\Software", ERROR_BAD_PATHNAME},
        {"empty level", HKEY_CURRENT_USER, "Software\\\\Tests", ERROR_BAD_PATHNAME},
        {"level over 255", HKEY_CURRENT_USER, level256.c_str(), ERROR_INVALID_PARAMETER},
        {"level of 255 missing", HKEY_CURRENT_USER, level255.c_str(), ERROR_FILE_NOT_FOUND},
        {"control character", HKEY_CURRENT_USER, "Soft\nware", ERROR_INVALID_PARAMETER},
        {"handle 0", nullptr, "Software", ERROR_INVALID_HANDLE},
        {"unknown handle", reinterpret_cast<HKEY>(0x4244), "", ERROR_INVALID_HANDLE},
        {"closed handle", closed, "", ERROR_INVALID_HANDLE},
        {"classes root", HKEY_CLASSES_ROOT, "", 0},
        {"local machine", HKEY_LOCAL_MACHINE, "", 0},
        {"users", HKEY_USERS, "", 0},
        {"current config", HKEY_CURRENT_CONFIG, "", 0},
        {"performance data", HKEY_PERFORMANCE_DATA, "", 0},
        {"dynamic data", HKEY_DYN_DATA, nullptr, 0},
        {"below performance data", HKEY_PERFORMANCE_DATA, "Global", ERROR_FILE_NOT_FOUND},
        {"below dynamic data", HKEY_DYN_DATA, "Config Manager", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Starts as a non-null dummy, so the check for null after a failure proves that the call
        // cleared the output and did not just leave it alone.
        HKEY key = reinterpret_cast<HKEY>(0x1);
        EXPECT_EQ(RegOpenKeyA(c.root, c.path, &key), c.expected) << c.what;
        if (c.expected == 0) {
            EXPECT_NE(key, nullptr) << c.what;
            // Closing also guards the success cases against the dummy: 0x1 would pass the non-null
            // check above, but the close is expected to succeed only on a handle the call really
            // gave out.
            EXPECT_EQ(RegCloseKey(key), 0) << c.what;
        } else {
            EXPECT_EQ(key, nullptr) << c.what << ": the handle stays 0";
        }
    }
    // With nowhere to put the handle the call is refused, even though the key exists.
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software", nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryFunctions, CreateMakesEveryMissingLevelKeepingTheCaseFirstGiven) {
    HKEY key = nullptr;
    // The first level is spelled in lower case on purpose. It has to match the Software that SetUp
    // made and not add a second key beside it, while the three levels below are new.
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "software\\New One\\Deeper\\Deepest", &key), 0);
    ASSERT_EQ(set(key, "x", REG_SZ, "1\0"s), 0);
    ASSERT_EQ(RegCloseKey(key), 0);

    // Opening by another spelling and then listing shows both halves of the rule: lookup ignores
    // case, and the listed name is the one given at creation.
    key = open("SOFTWARE\\new one\\DEEPER");
    char name[64];
    ASSERT_EQ(RegEnumKeyA(key, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Deepest");
    // Index 1 is already past the end, so the create call made exactly one subkey here.
    EXPECT_EQ(RegEnumKeyA(key, 1, name, sizeof name), ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(RegCloseKey(key), 0);
    // An empty path gives a handle to the root itself, which makes the top-level names listable.
    key = open("");
    ASSERT_EQ(RegEnumKeyA(key, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Software");  // made first by SetUp, not renamed by the later call
    ASSERT_EQ(RegCloseKey(key), 0);

    const struct {
        HKEY root;
        const char* path;
        LONG expected;
    } refused[] = {
        {HKEY_PERFORMANCE_DATA, "Made", ERROR_ACCESS_DENIED},
        {HKEY_DYN_DATA, "Made", ERROR_ACCESS_DENIED},
        {nullptr, "Made", ERROR_INVALID_HANDLE},
        {HKEY_CURRENT_USER, "\\Made", ERROR_BAD_PATHNAME},
        {HKEY_CURRENT_USER, "Made\\\\Twice", ERROR_BAD_PATHNAME},
    };
    for (const auto& c : refused) {
        key = reinterpret_cast<HKEY>(0x1);
        EXPECT_EQ(RegCreateKeyA(c.root, c.path, &key), c.expected) << c.path;
        EXPECT_EQ(key, nullptr);
    }
    // The refused path Made\\Twice has a valid first level. Finding no Made afterwards shows that
    // the whole path is checked before any level is created.
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Made", &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryFunctions, NamesOfValuesCompareWithoutCaseAndKeepTheirFirstCase) {
    HKEY key = open("Software\\Tests\\Key");
    ASSERT_EQ(set(key, "Caf\xe9 \x9a", REG_SZ, "1\0"s), 0);
    // In Windows-1252 the bytes 0xC9 and 0x8A are the capitals of 0xE9 and 0x9A. This call must
    // therefore replace the value set just above; folding only ASCII letters would create a second
    // one.
    ASSERT_EQ(set(key, "CAF\xc9 \x8a", REG_SZ, "2\0"s), 0);
    DWORD kind = 0;
    std::string data;
    ASSERT_EQ(get(key, "caf\xe9 \x9a", kind, data), 0);
    EXPECT_EQ(data, "2\0"s);
    char name[32];
    DWORD length = sizeof name;
    // Index 0 is the "v" from SetUp, so the new value is at index 1. It shows the spelling of the
    // first call although the data is that of the second.
    ASSERT_EQ(RegEnumValueA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "Caf\xe9 \x9a");
    // The reported length leaves out the terminating NUL: C, a, f, 0xE9, a space and 0x9A make 6.
    EXPECT_EQ(length, 6u);
    // The previous call overwrote length with 6, so the full buffer size has to be given again
    // before each call.
    length = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(RegCloseKey(key), 0);
}

TEST_F(RegistryFunctions, QueryReportsKindAndSizeAndWantsRoomForTheData) {
    HKEY key = open("Software\\Tests\\Key");
    // 99 is a dummy that differs from REG_SZ, so the check below shows that the call wrote the
    // kind.
    DWORD kind = 99;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &kind, nullptr, &size), 0);
    EXPECT_EQ(kind, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 4u);

    BYTE buffer[8] = {};
    // One byte less than the value needs. The call fails but still reports the 4 bytes required,
    // so a caller can allocate and try again.
    size = 3;
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &kind, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, buffer, &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "abc\0"s);
    // With every output null the call is a plain test of whether the value exists.
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, nullptr), 0);

    // It is the pointer that must be null. Passing the address of this zero is refused all the
    // same.
    DWORD reserved = 0;
    const struct {
        const char* what;
        // Each case is a stored call, because the arguments differ in more ways than a table of
        // plain values could show. The lambdas capture key, kind, size and buffer by reference and
        // run in the loop below, so key must stay open until that loop ends.
        std::function<LONG()> call;
        LONG expected;
    } cases[] = {
        {"missing value",
         [&] { return RegQueryValueExA(key, "w", nullptr, &kind, nullptr, &size); },
         ERROR_FILE_NOT_FOUND},
        {"missing default value",
         [&] { return RegQueryValueExA(key, nullptr, nullptr, &kind, nullptr, &size); },
         ERROR_FILE_NOT_FOUND},
        {"reserved given",
         [&] { return RegQueryValueExA(key, "v", &reserved, &kind, nullptr, &size); },
         ERROR_INVALID_PARAMETER},
        {"buffer without size",
         [&] { return RegQueryValueExA(key, "v", nullptr, &kind, buffer, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"handle 0", [&] { return RegQueryValueExA(nullptr, "v", nullptr, &kind, nullptr, &size); },
         ERROR_INVALID_HANDLE},
        {"name too long",
         [&] {
             // Querying with a name over the limit reports a missing value, whereas setting a
             // value with a name of the same length is an invalid parameter, as SetRefusesBadInput
             // checks.
             const std::string name(16384, 'n');
             return RegQueryValueExA(key, name.c_str(), nullptr, &kind, nullptr, &size);
         },
         ERROR_FILE_NOT_FOUND},
        {"performance data",
         [&] {
             return RegQueryValueExA(HKEY_PERFORMANCE_DATA, "Global", nullptr, &kind, nullptr,
                                     &size);
         },
         ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    ASSERT_EQ(RegCloseKey(key), 0);
}

TEST_F(RegistryFunctions, ValuesKeepTheirKindAndBytesExactly) {
    HKEY key = open("Software\\Tests\\Key");
    // Holds the bytes 0 to 255 once each, so a store that mishandles NULs, line breaks or high
    // bytes changes the binary value.
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    const struct {
        const char* name;
        DWORD kind;
        std::string data;
    } values[] = {
        {"", REG_SZ, "default\0"s},
        {"nul inside", REG_SZ, "ab\0cd\0"s},
        {"no terminator", REG_SZ, "abc"},
        {"empty", REG_SZ, ""},
        {"latin", REG_SZ, "\xe9t\xe9 \x80 \x81\0"s},
        {"expand", REG_EXPAND_SZ, "%TEMP%\\x\0"s},
        {"binary", REG_BINARY, everyByte},
        {"dword", REG_DWORD, "\xff\xff\xff\xff"s},
        {"multi", REG_MULTI_SZ, "a\0b\0\0"s},
        {"qword", REG_QWORD, "\1\2\3\4\5\6\7\x80"s},
        {"none", REG_NONE, ""},
        {"name \xe9\x9d", 0x12345678, "odd kind"},
    };
    // All values are written before any is read back, so a write that disturbed an earlier value
    // would show. The kind is stored as given, even the unknown 0x12345678, and REG_SZ data is
    // neither terminated nor cut at an inner NUL.
    for (const auto& v : values) ASSERT_EQ(set(key, v.name, v.kind, v.data), 0) << v.name;
    ASSERT_EQ(set(key, "dword", REG_DWORD, "\x2a\0\0\0"s), 0);  // replaces, same place
    for (const auto& v : values) {
        DWORD kind = 0;
        std::string data;
        ASSERT_EQ(get(key, v.name, kind, data), 0) << v.name;
        EXPECT_EQ(kind, v.kind) << v.name;
        // The table still holds the first data of "dword", four 0xFF bytes, so the replacement, 42
        // in little-endian order, is expected for that name.
        EXPECT_EQ(data, std::string(v.name) == "dword" ? "\x2a\0\0\0"s : v.data) << v.name;
    }
    ASSERT_EQ(RegCloseKey(key), 0);
}

TEST_F(RegistryFunctions, SetRefusesBadInput) {
    HKEY key = open("Software\\Tests\\Key");
    // 16383 characters is the longest name of a value that is accepted; one more is refused.
    const std::string longest(16383, 'n');
    const std::string tooLong(16384, 'n');
    const BYTE data[4] = {1, 2, 3, 4};
    const struct {
        const char* what;
        HKEY key;
        const char* name;
        const BYTE* data;
        DWORD size;
        LONG expected;
    } cases[] = {
        {"longest name", key, longest.c_str(), data, 4, 0},
        {"name too long", key, tooLong.c_str(), data, 4, ERROR_INVALID_PARAMETER},
        {"control in name", key, "a\tb", data, 4, ERROR_INVALID_PARAMETER},
        {"no data but a size", key, "x", nullptr, 4, ERROR_INVALID_PARAMETER},
        {"no data and no size", key, "x", nullptr, 0, 0},
        {"beyond the size cap", key, "x", data, 0xFFFFFFFF, ERROR_INVALID_PARAMETER},
        {"handle 0", nullptr, "x", data, 4, ERROR_INVALID_HANDLE},
        {"unknown handle", reinterpret_cast<HKEY>(0x7777), "x", data, 4, ERROR_INVALID_HANDLE},
        {"performance data", HKEY_PERFORMANCE_DATA, "x", data, 4, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        // Calls the function directly because set() takes pointer and size from one string and so
        // cannot express a null pointer with a size, or a size of 0xFFFFFFFF over four bytes of
        // data. That last case must be refused before the data is read.
        EXPECT_EQ(RegSetValueExA(c.key, c.name, 0, REG_BINARY, c.data, c.size), c.expected)
            << c.what;
    }
    // A megabyte goes in and comes back.
    std::string big(1 << 20, '\0');
    // 7 is odd, so i * 7 cut to a byte runs through all 256 values before it repeats. Lost or
    // shifted bytes would then show in the comparison, which an all-zero block would hide.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    ASSERT_EQ(set(key, "big", REG_BINARY, big), 0);
    DWORD kind = 0;
    std::string back;
    ASSERT_EQ(get(key, "big", kind, back), 0);
    EXPECT_EQ(back, big);
    ASSERT_EQ(RegCloseKey(key), 0);
}

TEST_F(RegistryFunctions, DeleteValueRemovesOnlyThatValue) {
    HKEY key = open("Software\\Tests\\Key");
    ASSERT_EQ(set(key, "w", REG_SZ, "w\0"s), 0);
    // The value was stored as "v", so deleting ignores case too. The next line shows that it is
    // gone and that a second delete reports it missing.
    EXPECT_EQ(RegDeleteValueA(key, "V"), 0);
    EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_FILE_NOT_FOUND);
    // A null name means the key's default value, which SetUp never sets, so there is nothing to
    // delete.
    EXPECT_EQ(RegDeleteValueA(key, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(nullptr, "w"), ERROR_INVALID_HANDLE);
    DWORD kind = 0;
    std::string data;
    EXPECT_EQ(get(key, "v", kind, data), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(get(key, "w", kind, data), 0);
    ASSERT_EQ(RegCloseKey(key), 0);
}

TEST_F(RegistryFunctions, DeleteKeyRefusesKeysWithSubkeysAndHiveRoots) {
    HKEY tests = open("Software\\Tests");
    // No name at all deletes nothing, not even the handle's own key, which
    // has no subkeys (it is deleted further down by its path).
    HKEY sub = open("Software\\Tests\\Key\\Sub");
    EXPECT_EQ(RegDeleteKeyA(sub, nullptr), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegCloseKey(sub), 0);
    // The order of the rows matters, as the last three build on each other: deleting Sub leaves
    // Key without subkeys, which lets Key be deleted, which makes the final attempt report a
    // missing key. The first row needs Sub to be there still.
    const struct {
        const char* what;
        HKEY key;
        const char* subKey;
        LONG expected;
    } cases[] = {
        {"has a subkey", tests, "Key", ERROR_ACCESS_DENIED},
        {"missing", tests, "Nope", ERROR_FILE_NOT_FOUND},
        {"below a missing key", tests, "Nope\\Deeper", ERROR_FILE_NOT_FOUND},
        {"hive root", HKEY_CURRENT_USER, "", ERROR_ACCESS_DENIED},
        {"classes root", HKEY_CLASSES_ROOT, "", ERROR_ACCESS_DENIED},
        {"performance data", HKEY_PERFORMANCE_DATA, "x", ERROR_ACCESS_DENIED},
        {"handle 0", nullptr, "Key", ERROR_INVALID_HANDLE},
        {"empty level", tests, "Key\\\\Sub", ERROR_BAD_PATHNAME},
        {"a path, any case", tests, "KEY\\sub", 0},
        {"then the key, now empty", tests, "Key", 0},
        {"then again", tests, "Key", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(RegDeleteKeyA(c.key, c.subKey), c.expected) << c.what;
    ASSERT_EQ(RegCloseKey(tests), 0);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Tests\\Key", &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryFunctions, HandlesStayValidUntilClosedAndFailOnceTheirKeyIsDeleted) {
    HKEY key = open("Software\\Tests\\Key");
    // The path is relative to the handle passed as root, so this opens Software\Tests\Key\Sub.
    HKEY sub = open("Sub", key);
    HKEY sibling = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tests\\Other", &sibling), 0);
    HKEY again = open("Software\\Tests\\Key");
    // Opening a key twice gives two separate handles, and each has to be closed by itself.
    EXPECT_NE(again, key);

    // The handle of the key itself deletes it when the path is empty.
    ASSERT_EQ(RegDeleteKeyA(sub, ""), 0);
    // The deletion made through sub is seen at once through another handle to the parent.
    ASSERT_EQ(RegDeleteKeyA(again, "SUB"), ERROR_FILE_NOT_FOUND);
    // Open handles do not prevent the deletion. Only subkeys would, and the last one has just been
    // removed.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tests\\Key"), 0);
    DWORD size = 0;
    HKEY out = nullptr;
    // None of these handles was closed, so they are still known, and the code is
    // ERROR_KEY_DELETED, not ERROR_INVALID_HANDLE. sub is included although its key was deleted on
    // its own, before its parent.
    for (HKEY gone : {key, sub, again}) {
        EXPECT_EQ(RegQueryValueExA(gone, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
        EXPECT_EQ(set(gone, "v", REG_SZ, "x\0"s), ERROR_KEY_DELETED);
        EXPECT_EQ(RegOpenKeyA(gone, "", &out), ERROR_KEY_DELETED);
        EXPECT_EQ(RegCreateKeyA(gone, "New", &out), ERROR_KEY_DELETED);
    }
    // Made again, the key is a new one: the old handles still fail.
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tests\\Key", &out), 0);
    EXPECT_EQ(set(key, "v", REG_SZ, "x\0"s), ERROR_KEY_DELETED);
    // A handle to a neighbouring key goes on working, so the deletion affects only handles of the
    // deleted keys.
    EXPECT_EQ(set(sibling, "v", REG_SZ, "x\0"s), 0);
    // The handle of a deleted key still has to be closed, and closing it succeeds. Only the second
    // close of the same handle, on the next line, fails.
    for (HKEY h : {key, sub, again, sibling, out}) EXPECT_EQ(RegCloseKey(h), 0);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    // Closing a predefined hive handle succeeds although nobody opened it.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 0);
    EXPECT_EQ(RegCloseKey(HKEY_DYN_DATA), 0);
}

TEST_F(RegistryFunctions, ClassesRootIsTheUsersSoftwareClasses) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "Quennel.Thing\\CLSID", &key), 0);
    ASSERT_EQ(set(key, "", REG_SZ, "{1}\0"s), 0);
    ASSERT_EQ(RegCloseKey(key), 0);

    // The key made under HKEY_CLASSES_ROOT is looked up through the current user's hive, in
    // another case, to show that both paths lead to the same stored key.
    key = open("Software\\Classes\\quennel.thing\\clsid");
    DWORD kind = 0;
    std::string data;
    // The value was set with an empty name and is read with a null one; both mean the default
    // value.
    ASSERT_EQ(get(key, nullptr, kind, data), 0);
    EXPECT_EQ(data, "{1}\0"s);
    ASSERT_EQ(RegCloseKey(key), 0);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Quennel.Thing\\CLSID"), 0);
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Classes\\Quennel.Thing\\CLSID", &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryFunctions, HivesAreSeparate) {
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
        HKEY key = nullptr;
        // SetUp made this path under HKEY_CURRENT_USER, so finding it here would mean that two
        // hives share their keys.
        EXPECT_EQ(RegOpenKeyA(hive, "Software\\Tests\\Key", &key), ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(RegCreateKeyA(hive, "Only Here", &key), 0);
        ASSERT_EQ(RegCloseKey(key), 0);
    }
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Only Here", &key), ERROR_FILE_NOT_FOUND);
    // Each hive written to has a file of its own, and it exists by the time the create and close
    // calls have returned.
    EXPECT_TRUE(std::filesystem::exists(home_.hiveFile("HKEY_LOCAL_MACHINE")));
    EXPECT_TRUE(std::filesystem::exists(home_.hiveFile("HKEY_USERS")));
    EXPECT_TRUE(std::filesystem::exists(home_.hiveFile("HKEY_CURRENT_CONFIG")));
}

TEST_F(RegistryFunctions, EnumerationReportsTooSmallBuffers) {
    HKEY key = open("Software\\Tests\\Key");
    char name[4];
    EXPECT_EQ(RegEnumKeyA(key, 0, name, 3), ERROR_MORE_DATA);  // "Sub" needs 4 with its NUL
    EXPECT_EQ(RegEnumKeyA(key, 0, name, 4), 0);
    // The name "v" needs 2 characters with its NUL, so a length of 1 is too small.
    DWORD length = 1;
    DWORD size = 0;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, &size),
              ERROR_MORE_DATA);
    length = sizeof name;
    BYTE data[2];
    size = sizeof data;
    // Now the name fits but the data does not: 2 bytes of room for the 4 of "abc" and its NUL. The
    // needed size is reported as it is by a query.
    EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    ASSERT_EQ(RegCloseKey(key), 0);
}

TEST_F(RegistryFunctions, ThreadsShareOneHandleTable) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::vector<std::thread> threads;
    // One counter for each thread. The threads write to different elements, so no lock is needed,
    // and the counts are read only after every thread has been joined.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; a reference
        // could give two threads the same names.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                HKEY key = nullptr;
                const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                // All threads race to create the same key, and creating one that exists must open
                // it instead. The conditions stop at the first failure, so set() is reached only
                // with a handle that was given out.
                if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tests\\Threads", &key) != 0 ||
                    set(key, name.c_str(), REG_SZ, name + '\0') != 0 || RegCloseKey(key) != 0) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    // Reading back all 4 * 50 = 200 values finds writes that returned 0 but were overwritten by
    // another thread's change.
    HKEY key = open("Software\\Tests\\Threads");
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRounds; ++i) {
            const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
            DWORD kind = 0;
            std::string data;
            ASSERT_EQ(get(key, name.c_str(), kind, data), 0) << name;
            EXPECT_EQ(data, name + '\0');
        }
    }
    ASSERT_EQ(RegCloseKey(key), 0);
}

// A forked child holds only the thread that called fork. If another thread held the registry's
// lock at that instant, the copy of the lock in the child would have no owner left to release it,
// and the child's first call would wait forever. The busy thread keeps calls in progress so that
// some of the forks can land inside one.
TEST_F(RegistryFunctions, AProcessForkedDuringACallInAnotherThreadCanStillCall) {
    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        while (!stop) {
            HKEY key = nullptr;
            if (RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Tests\\Key", &key) == 0) RegCloseKey(key);
        }
    });
    for (int i = 0; i < 50; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(5);  // a child stuck on the registry's lock dies instead
            HKEY key = nullptr;
            // The child reports through its exit code and leaves with _exit, so it neither runs
            // the rest of the test nor destroys the fixture, whose home_ the parent is still
            // using.
            const LONG r = RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Tests\\Key", &key);
            ::_exit(r == 0 && RegCloseKey(key) == 0 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by its alarm did not exit by itself, so WIFEXITED is false and a hang
        // counts as a failure, like an exit code of 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fork " << i;
        // Leaves the loop, not the function, so that the busy thread is still stopped and joined
        // below.
        if (HasFailure()) break;
    }
    // The thread reads stop by reference, so it has to be told to end and be joined before stop
    // goes out of scope.
    stop = true;
    busy.join();
}

}  // namespace

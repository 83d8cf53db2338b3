// The registry function calls each method of the Registry class makes, in
// order, with what it passes and what it gets back. The calls are watched
// through stand-ins for the registry functions in this program, which the
// class's library then calls; each forwards to the real function.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/registry/registry_test_support.h"

namespace torvane::test {
namespace {

std::vector<std::string>& trace() {
    static std::vector<std::string> calls;
    return calls;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Handles as the trace shows them: 0, a predefined hive, or an open key.
std::string handle(HKEY key) {
    if (!key) return "0";
    const auto value = reinterpret_cast<intptr_t>(key);
    // The comparison is signed because hive handles are sign-extended: HKEY_CURRENT_USER is
    // -2147483647, between -2147483648 and -2147483642. An open key's value changes from run to
    // run, so it is shown just as "key" and the expected text stays fixed.
    if (value >= static_cast<int32_t>(0x80000000u) && value <= static_cast<int32_t>(0x80000006u))
        return "hive";
    return "key";
}

// The quotes make blanks and an empty name visible; null has to be told apart first, since
// std::string cannot be built from it.
std::string text(LPCSTR s) {
    return s ? "'" + std::string(s) + "'" : "null";
}

// Reads the value at the moment of the call, so in/out parameters have to be formatted once before
// and once after forwarding.
std::string number(const DWORD* n) {
    return n ? std::to_string(*n) : "none";
}

}  // namespace
}  // namespace torvane::test

using namespace torvane::test;

extern "C" {

LSTATUS WINAPI RegOpenKeyA(HKEY root, LPCSTR path, PHKEY out) {
    static const auto f = real<decltype(&RegOpenKeyA)>("RegOpenKeyA");
    // The real function overwrites *out, so the incoming handle is noted first. "from 0" in an
    // expected line therefore shows that the caller cleared its handle; out must point to an
    // initialised one.
    const std::string before = handle(*out);
    const LSTATUS r = f(root, path, out);
    trace().push_back("open " + handle(root) + " " + text(path) + " from " + before + " = " +
                      std::to_string(r) + " " + handle(*out));
    return r;
}

// Logs in the same form as RegOpenKeyA: result code first, then the handle after the call, so a
// failed create under a zero root reads "= 6 0".
LSTATUS WINAPI RegCreateKeyA(HKEY root, LPCSTR path, PHKEY out) {
    static const auto f = real<decltype(&RegCreateKeyA)>("RegCreateKeyA");
    const std::string before = handle(*out);
    const LSTATUS r = f(root, path, out);
    trace().push_back("create " + handle(root) + " " + text(path) + " from " + before + " = " +
                      std::to_string(r) + " " + handle(*out));
    return r;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD kind, LPBYTE data,
                                LPDWORD size) {
    static const auto f = real<decltype(&RegQueryValueExA)>("RegQueryValueExA");
    // Kind and size go in and come out through the same pointers, so both are written down before
    // the real call changes them. The line then shows them twice, as in "kind 0 no buffer size 0 =
    // 0 kind 1 size 4".
    const std::string before =
        "kind " + number(kind) + (data ? " buffer " : " no buffer ") + "size " + number(size);
    const LSTATUS r = f(key, name, reserved, kind, data, size);
    trace().push_back("query " + handle(key) + " " + text(name) + (reserved ? " reserved " : " ") +
                      before + " = " + std::to_string(r) + " kind " + number(kind) + " size " +
                      number(size));
    return r;
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD kind, const BYTE* data,
                              DWORD size) {
    static const auto f = real<decltype(&RegSetValueExA)>("RegSetValueExA");
    const LSTATUS r = f(key, name, reserved, kind, data, size);
    std::string bytes;
    // Null bytes are spelled out as \0, so a stored terminator can be seen: "abc" with its
    // terminator shows as 'abc\0' size 4. Null data gives an empty text whatever the size.
    for (DWORD i = 0; data && i < size; ++i)
        bytes += data[i] ? std::string(1, static_cast<char>(data[i])) : std::string("\\0");
    trace().push_back("set " + handle(key) + " " + text(name) + " reserved " +
                      std::to_string(reserved) + " kind " + std::to_string(kind) + " '" + bytes +
                      "' size " + std::to_string(size) + " = " + std::to_string(r));
    return r;
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
    static const auto f = real<decltype(&RegDeleteValueA)>("RegDeleteValueA");
    const LSTATUS r = f(key, name);
    trace().push_back("delete value " + handle(key) + " " + text(name) + " = " + std::to_string(r));
    return r;
}

LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR name) {
    static const auto f = real<decltype(&RegDeleteKeyA)>("RegDeleteKeyA");
    const LSTATUS r = f(key, name);
    trace().push_back("delete key " + handle(key) + " " + text(name) + " = " + std::to_string(r));
    return r;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    static const auto f = real<decltype(&RegCloseKey)>("RegCloseKey");
    const LSTATUS r = f(key);
    // handle() looks at the pointer's value alone, so the key can still be named after it was
    // closed.
    trace().push_back("close " + handle(key) + " = " + std::to_string(r));
    return r;
}

}  // extern "C"

namespace torvane::test {
namespace {

const char* const kBase = "Software\\TorvaneTrace";

class RegistryTrace : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                                   registry_.outVoid()),
                  S_OK);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\TorvaneTrace\\Leaf", &key), 0);
        // The explicit length keeps the null characters, which a plain C string would lose. The
        // text is thus stored with its terminator in 4 bytes, the size the query test expects.
        const std::string text("abc\0", 4);
        const std::string dword("\x2A\0\0\0", 4);
        RegSetValueExA(key, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), 4);
        RegSetValueExA(key, "dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(dword.data()), 4);
        RegCloseKey(key);
        trace().clear();
    }
    // Subkeys go before kBase, because Windows does not delete a key that still has subkeys.
    // Results are ignored, since a test may have deleted Leaf or never made New. The lines logged
    // here are dropped by the next SetUp.
    void TearDown() override {
        registry_.reset();
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TorvaneTrace\\Leaf");
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TorvaneTrace\\New");
        RegDeleteKeyA(HKEY_CURRENT_USER, kBase);
    }

    static WideString path(const std::string& below = "") {
        return widen(below.empty() ? kBase : std::string(kBase) + "\\" + below);
    }

    // The calls made since the last look, one to a line.
    static std::string calls() {
        std::string out;
        for (const std::string& call : trace()) out += call + "\n";
        // Emptying the log here lets one test check several steps, each against its own calls.
        trace().clear();
        return out;
    }

    Ref<_Registry> registry_;
};

// Result 2 is ERROR_FILE_NOT_FOUND and 6 is ERROR_INVALID_HANDLE. For a missing key the handle
// stays 0 and is closed all the same, and the method still returns S_OK.
TEST_F(RegistryTrace, KeyExistsDecidesByTheHandleAndClosesEvenAZeroHandle) {
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(registry_->regDoes_Key_Exist(kCurrentUser, Bstr(path("Leaf")), &result), S_OK);
    EXPECT_EQ(calls(),
              "open hive 'Software\\TorvaneTrace\\Leaf' from 0 = 0 key\n"
              "close key = 0\n");
    ASSERT_EQ(registry_->regDoes_Key_Exist(kCurrentUser, Bstr(path("Missing")), &result), S_OK);
    EXPECT_EQ(calls(),
              "open hive 'Software\\TorvaneTrace\\Missing' from 0 = 2 0\n"
              "close 0 = 6\n");
}

// The first query passes no buffer and learns the size, 4 in both cases, which the second passes
// with a buffer. For text the second query starts again from kind 0; for a number it passes on the
// kind 4 (REG_DWORD) just found. A missing value ends after the first query, a missing key before
// it.
TEST_F(RegistryTrace, QueryAsksTheSizeThenReadsWithAFreshKindOrTheSameOne) {
    const struct {
        const char* what;
        std::string key;
        const char* name;
        const char* calls;
    } cases[] = {
        {"text", "Leaf", "text",
         "open hive 'Software\\TorvaneTrace\\Leaf' from 0 = 0 key\n"
         "query key 'text' kind 0 no buffer size 0 = 0 kind 1 size 4\n"
         "query key 'text' kind 0 buffer size 4 = 0 kind 1 size 4\n"
         "close key = 0\n"},
        {"number", "Leaf", "dword",
         "open hive 'Software\\TorvaneTrace\\Leaf' from 0 = 0 key\n"
         "query key 'dword' kind 0 no buffer size 0 = 0 kind 4 size 4\n"
         "query key 'dword' kind 4 buffer size 4 = 0 kind 4 size 4\n"
         "close key = 0\n"},
        {"missing value", "Leaf", "none",
         "open hive 'Software\\TorvaneTrace\\Leaf' from 0 = 0 key\n"
         "query key 'none' kind 0 no buffer size 0 = 2 kind 0 size 0\n"
         "close key = 0\n"},
        {"missing key", "Missing", "text",
         "open hive 'Software\\TorvaneTrace\\Missing' from 0 = 2 0\n"
         "close 0 = 6\n"},
    };
    for (const auto& c : cases) {
        // Names the table row in a failure message, as the rows share one check.
        SCOPED_TRACE(c.what);
        Variant result;
        ASSERT_EQ(registry_->regQuery_A_Key(kCurrentUser, Bstr(path(c.key)), Bstr(widen(c.name)),
                                            &result.v),
                  S_OK);
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(RegistryTrace, StoringCreatesWritesTheTerminatedTextAndGoesOnWithoutAKey) {
    Variant data;
    data.v.vt = VT_BSTR;
    // The blanks at both ends are not stored: the write shows 'abc\0' with size 4, three
    // characters and the terminator. The Variant frees this string.
    data.v.bstrVal = SysAllocString(OLESTR("  abc  "));
    ASSERT_EQ(
        registry_->regCreate_Key_Value(kCurrentUser, Bstr(path("New")), Bstr(OLESTR("v")), &data.v),
        S_OK);
    EXPECT_EQ(calls(),
              "create hive 'Software\\TorvaneTrace\\New' from 0 = 0 key\n"
              "set key 'v' reserved 0 kind 1 'abc\\0' size 4 = 0\n"
              "close key = 0\n");
    // No key: the write and the close fail on the zero handle, quietly.
    ASSERT_EQ(registry_->regCreate_Key_Value(0, Bstr(path("New")), Bstr(OLESTR("v")), &data.v),
              S_OK);
    EXPECT_EQ(calls(),
              "create 0 'Software\\TorvaneTrace\\New' from 0 = 6 0\n"
              "set 0 'v' reserved 0 kind 1 'abc\\0' size 4 = 6\n"
              "close 0 = 6\n");

    // New exists already from the first step, so this also shows that creating an existing key
    // succeeds.
    Variant made;
    ASSERT_EQ(registry_->regCreate_A_Key(kCurrentUser, Bstr(path("New")), &made.v), S_OK);
    EXPECT_EQ(calls(),
              "create hive 'Software\\TorvaneTrace\\New' from 0 = 0 key\n"
              "close key = 0\n");
}

// The check for existence opens and closes a handle of its own, and the deletion then opens the
// key a second time. When the check finds nothing, the method stops there and no delete call is
// made.
TEST_F(RegistryTrace, DeletionsAskWhetherTheKeyExistsFirst) {
    Variant removed;
    ASSERT_EQ(registry_->regDelete_Sub_Key(kCurrentUser, Bstr(path("Leaf")), Bstr(OLESTR("text")),
                                           &removed.v),
              S_OK);
    EXPECT_EQ(calls(),
              "open hive 'Software\\TorvaneTrace\\Leaf' from 0 = 0 key\n"
              "close key = 0\n"
              "open hive 'Software\\TorvaneTrace\\Leaf' from 0 = 0 key\n"
              "delete value key 'text' = 0\n"
              "close key = 0\n");
    ASSERT_EQ(registry_->regDelete_Sub_Key(kCurrentUser, Bstr(path("Missing")),
                                           Bstr(OLESTR("text")), &removed.v),
              S_OK);
    EXPECT_EQ(calls(),
              "open hive 'Software\\TorvaneTrace\\Missing' from 0 = 2 0\n"
              "close 0 = 6\n");

    // Here the path names the parent and the last string the key to delete. The parent is what
    // gets checked, so a missing parent leaves just the open and close of the check.
    VARIANT_BOOL deleted = VARIANT_FALSE;
    ASSERT_EQ(registry_->regDelete_A_Key(kCurrentUser, Bstr(path("Missing")), Bstr(OLESTR("Leaf")),
                                         &deleted),
              S_OK);
    EXPECT_EQ(calls(),
              "open hive 'Software\\TorvaneTrace\\Missing' from 0 = 2 0\n"
              "close 0 = 6\n");
    // The previous step removed the value "text" but not Leaf itself, so Leaf is still there to
    // delete.
    ASSERT_EQ(
        registry_->regDelete_A_Key(kCurrentUser, Bstr(path()), Bstr(OLESTR("Leaf")), &deleted),
        S_OK);
    EXPECT_EQ(deleted, VARIANT_TRUE);
    EXPECT_EQ(calls(),
              "open hive 'Software\\TorvaneTrace' from 0 = 0 key\n"
              "close key = 0\n"
              "open hive 'Software\\TorvaneTrace' from 0 = 0 key\n"
              "delete key key 'Leaf' = 0\n"
              "close key = 0\n");
}

// SetUp has cleared its own calls, so an empty log means that the getter answered without going to
// the registry.
TEST_F(RegistryTrace, PropertiesCallNothing) {
    LONG value = 0;
    ASSERT_EQ(registry_->get_HKEY_LOCAL_MACHINE(&value), S_OK);
    EXPECT_EQ(calls(), "");
}

}  // namespace
}  // namespace torvane::test

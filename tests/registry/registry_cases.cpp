// The Registry class's edge cases, driven through its interface as callers
// use it, with raw values set up and inspected through the registry
// functions. Each test works below its own key under HKEY_CURRENT_USER and
// removes it afterwards. Needs the class registered before it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/registry/registry_test_support.h"

namespace torvane::test {
namespace {

// The cast is needed because HRESULT is signed and this value has its top bit set. A direct
// interface call returns the status itself; a call through Invoke carries it in EXCEPINFO.
constexpr HRESULT kOverflowStatus = static_cast<HRESULT>(0x800A0006u);
const std::string kTestsRoot = "Software\\TorvaneTests";

// Removes a key and everything below it, deepest first.
void deleteTree(HKEY root, const std::string& path) {
    // The path must contain a backslash, since the last step opens the parent and deletes the
    // final part by name. A path that does not exist is left alone, so this can run before a test
    // has created anything.
    HKEY key = nullptr;
    if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return;
    // Child names are gathered before anything is deleted, because the enumeration goes by index:
    // deleting child 0 inside the loop would move child 1 into its place, and the next index would
    // skip it.
    std::vector<std::string> children;
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        children.push_back(name);
    RegCloseKey(key);
    // RegDeleteKeyA refuses a key that still has subkeys, so the children go first. For "a\b\c"
    // the order is c, b, a.
    for (const std::string& child : children) deleteTree(root, path + "\\" + child);
    // For "Software\TorvaneTests\X" the parent is "Software\TorvaneTests" and the name to delete
    // is "X".
    const size_t cut = path.rfind('\\');
    HKEY parent = nullptr;
    if (RegOpenKeyA(root, path.substr(0, cut).c_str(), &parent) == ERROR_SUCCESS) {
        RegDeleteKeyA(parent, path.substr(cut + 1).c_str());
        RegCloseKey(parent);
    }
}

// Gives a test its own object in registry_ and its own key path in base_. Tests set up with the
// raw helpers and read through the object, or the other way round, so that matching mistakes in
// the class's reading and writing cannot cancel out.
class RegistryCases : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The key is named after the running test, for example "RegistryCases.DeleteKeySemantics",
        // so tests do not share one.
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterized tests have slashes in their names; these become underscores.
        for (char& c : name)
            if (c == '/') c = '_';
        base_ = kTestsRoot + "\\" + name;
        // Leftovers of a run that ended before TearDown would upset tests that expect missing
        // keys. The key is not created here: it stays absent until a test stores something.
        deleteTree(HKEY_CURRENT_USER, base_);
        const HRESULT hr = CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER,
                                            IID__Registry, registry_.outVoid());
        // A fatal failure in SetUp makes googletest skip the test body, so tests use registry_
        // without checking it. TearDown still runs.
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(registry_.get(), nullptr);
    }
    // Runs also when an ASSERT has ended the test body early, so the key is removed after a
    // failure too.
    void TearDown() override {
        registry_.reset();
        deleteTree(HKEY_CURRENT_USER, base_);
    }

    // The test's own key, or a path below it.
    std::string path(const std::string& below = "") const {
        return below.empty() ? base_ : base_ + "\\" + below;
    }
    WideString wpath(const std::string& below = "") const { return widen(path(below)); }

    // Stores exactly the given bytes, so tests can set up values such as text without a
    // terminator. The key is a full path below HKEY_CURRENT_USER, as path() gives it, and missing
    // levels are created.
    void setRaw(const std::string& key, const char* name, DWORD kind, const std::string& bytes) {
        HKEY h = nullptr;
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the
        // value missing.
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &h), ERROR_SUCCESS);
        // Windows' ANSI write counts one byte more when a text value lacks its
        // terminator and a NUL follows the data; a guard byte after the data
        // keeps the stored bytes exactly as given.
        const std::string guarded = bytes + '\x01';
        // The length is that of bytes, not of guarded: for "abc" three bytes are stored and the
        // guard stays outside.
        EXPECT_EQ(RegSetValueExA(h, name, 0, kind, reinterpret_cast<const BYTE*>(guarded.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }

    // Kind and bytes of a stored value; false when there is none.
    bool getRaw(const std::string& key, const char* name, DWORD& kind, std::string& bytes) {
        // When this gives false, kind and bytes may still hold what the caller had in them, so the
        // result has to be checked first.
        HKEY h = nullptr;
        if (RegOpenKeyA(HKEY_CURRENT_USER, key.c_str(), &h) != ERROR_SUCCESS) return false;
        DWORD size = 0;
        // The first query passes no buffer and yields kind and size; the second fetches the data.
        bool found = RegQueryValueExA(h, name, nullptr, &kind, nullptr, &size) == ERROR_SUCCESS;
        if (found) {
            // For a value of size 0, bytes[0] below refers to the string's own terminator, so
            // taking its address is allowed.
            bytes.assign(size, '\0');
            found = RegQueryValueExA(h, name, nullptr, &kind, reinterpret_cast<LPBYTE>(&bytes[0]),
                                     &size) == ERROR_SUCCESS;
            bytes.resize(size);
        }
        RegCloseKey(h);
        return found;
    }

    bool keyExists(const std::string& key) {
        HKEY h = nullptr;
        const bool exists = RegOpenKeyA(HKEY_CURRENT_USER, key.c_str(), &h) == ERROR_SUCCESS;
        if (h) RegCloseKey(h);
        return exists;
    }

    HRESULT query(const WideString& keyPath, const WideString& name, Variant& result) {
        // The Bstr temporaries last until the end of the full expression, so the strings outlive
        // the call.
        return registry_->regQuery_A_Key(kCurrentUser, Bstr(keyPath), Bstr(name), &result.v);
    }

    // Takes the caller's own VARIANT and passes its address, which lets a test check afterwards
    // that the method left it unchanged.
    HRESULT store(const WideString& keyPath, const WideString& name, VARIANT& data) {
        return registry_->regCreate_Key_Value(kCurrentUser, Bstr(keyPath), Bstr(name), &data);
    }

    HRESULT storeText(const WideString& keyPath, const WideString& name, const OLECHAR* text) {
        Variant data;
        data.v.vt = VT_BSTR;
        data.v.bstrVal = SysAllocString(text);
        return store(keyPath, name, data.v);
    }

    bool exists(const WideString& keyPath) {
        // 123 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a method that returned S_OK
        // without writing its result would be noticed.
        VARIANT_BOOL result = 123;
        EXPECT_EQ(registry_->regDoes_Key_Exist(kCurrentUser, Bstr(keyPath), &result), S_OK);
        EXPECT_TRUE(result == VARIANT_TRUE || result == VARIANT_FALSE);
        return result == VARIANT_TRUE;
    }

    Ref<_Registry> registry_;
    std::string base_;
};

TEST_F(RegistryCases, EmptyPathIsTheHiveItselfAndExists) {
    EXPECT_TRUE(exists(OLESTR("")));
    // The test's own key does not exist yet, so the parent of "missing" is absent too; setRaw then
    // creates both levels of "present".
    EXPECT_FALSE(exists(wpath("missing")));
    setRaw(path("present"), "v", REG_SZ, std::string("x\0", 2));
    EXPECT_TRUE(exists(wpath("present")));
}

// A missing key, a missing value and the three kinds listed here all answer S_OK with empty text,
// so a caller cannot tell them apart from a value that really holds empty text.
TEST_F(RegistryCases, QueryGivesAnEmptyStringNeverAnEmptyVariant) {
    // Lengths are given by hand because a std::string built from a bare literal ends at its first
    // NUL. These calls also create the key, so the "missing value" case fails on the value and not
    // on the key.
    setRaw(path(), "expand", REG_EXPAND_SZ, std::string("%PATH%\0", 7));
    setRaw(path(), "multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
    setRaw(path(), "binary", REG_BINARY, std::string("\x01\x02\x03", 3));
    const struct {
        const char* what;
        WideString key;
        const OLECHAR* name;
    } cases[] = {
        {"missing key", wpath("missing"), OLESTR("v")},
        {"missing value", wpath(), OLESTR("missing")},
        {"REG_EXPAND_SZ", wpath(), OLESTR("expand")},
        {"REG_MULTI_SZ", wpath(), OLESTR("multi")},
        {"REG_BINARY", wpath(), OLESTR("binary")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Variant result;
        ASSERT_EQ(query(c.key, c.name, result), S_OK);
        EXPECT_EQ(result.v.vt, VT_BSTR);
        // SysStringLen gives 0 for a null BSTR as well, so the length check alone would let a null
        // pointer pass.
        EXPECT_NE(result.v.bstrVal, nullptr);
        EXPECT_EQ(SysStringLen(result.v.bstrVal), 0u);
    }
}

TEST_F(RegistryCases, TextReadsUpToTheFirstNul) {
    // Six bytes with a NUL at index 2: the read stops there and "cd" is dropped.
    setRaw(path(), "split", REG_SZ, std::string("ab\0cd\0", 6));
    setRaw(path(), "plain", REG_SZ, std::string("server01\0", 9));
    // No NUL at all: the three bytes come back whole. The next value has no bytes, not even a
    // terminator.
    setRaw(path(), "unterminated", REG_SZ, std::string("abc", 3));
    setRaw(path(), "empty", REG_SZ, std::string());
    const struct {
        const OLECHAR* name;
        const char* expected;
    } cases[] = {
        {OLESTR("split"), "ab"},
        {OLESTR("plain"), "server01"},
        {OLESTR("unterminated"), "abc"},
        {OLESTR("empty"), ""},
    };
    for (const auto& c : cases) {
        Variant result;
        ASSERT_EQ(query(wpath(), c.name, result), S_OK);
        ASSERT_EQ(result.v.vt, VT_BSTR);
        EXPECT_EQ(utf8(result.v.bstrVal), c.expected);
    }
}

TEST_F(RegistryCases, DwordReadsAsSignedLong) {
    // The bytes are little-endian. FF FF FF FF would be 4294967295 unsigned but is -1 in VT_I4; 2A
    // 00 00 00 is 0x2A, which is 42.
    setRaw(path(), "all", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4));
    setRaw(path(), "answer", REG_DWORD, std::string("\x2A\x00\x00\x00", 4));
    Variant all, answer;
    ASSERT_EQ(query(wpath(), OLESTR("all"), all), S_OK);
    ASSERT_EQ(query(wpath(), OLESTR("answer"), answer), S_OK);
    EXPECT_EQ(all.v.vt, VT_I4);
    EXPECT_EQ(all.v.lVal, -1);
    EXPECT_EQ(answer.v.vt, VT_I4);
    EXPECT_EQ(answer.v.lVal, 42);
}

TEST_F(RegistryCases, StoresTrimmedTerminatedText) {
    // The expected bytes include the terminator: "  abc  " loses four spaces and is stored as 4
    // bytes. Text of spaces alone becomes empty text, a single NUL, and the value is still
    // written.
    const struct {
        const OLECHAR* text;
        std::string stored;
    } cases[] = {
        {OLESTR("  abc  "), std::string("abc\0", 4)},
        {OLESTR("\tabc "), std::string("\tabc\0", 5)},  // only U+0020 is trimmed
        {OLESTR("   "), std::string("\0", 1)},
        {OLESTR("a b"), std::string("a b\0", 4)},
        {OLESTR(""), std::string("\0", 1)},
    };
    int n = 0;
    for (const auto& c : cases) {
        const WideString name = widen("v" + std::to_string(n));
        // Both forms of the name must use the same number, so the increment waits for the second
        // one.
        const std::string ansiName = "v" + std::to_string(n++);
        ASSERT_EQ(storeText(wpath(), name, c.text), S_OK);
        DWORD kind = 0;
        std::string bytes;
        ASSERT_TRUE(getRaw(path(), ansiName.c_str(), kind, bytes));
        EXPECT_EQ(kind, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(bytes, c.stored) << utf8(c.text, SysStringLen(Bstr(c.text)));
    }
}

TEST_F(RegistryCases, StoresTheTextFormOfEachKindOfData) {
    // The spaces around the text show that trimming also reaches data behind a reference: 17
    // characters remain, 18 bytes with the NUL.
    BSTR referenced = SysAllocString(OLESTR(" through reference "));
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_I4;
    inner.lVal = -7;
    struct Case {
        const char* name;
        VARTYPE vt;
        std::string stored;
    };
    // Each case is stored under its own name as REG_SZ, whatever its variant type. Null, empty and
    // a null string give one NUL byte rather than an error or an absent value.
    const Case cases[] = {
        {"i4", VT_I4, std::string("42\0", 3)},
        {"i2", VT_I2, std::string("7\0", 2)},
        {"r8", VT_R8, std::string("1.5\0", 4)},
        {"cy", VT_CY, std::string("12.5\0", 5)},
        {"decimal", VT_DECIMAL, std::string("-123.45\0", 8)},
        {"null", VT_NULL, std::string("\0", 1)},
        {"empty", VT_EMPTY, std::string("\0", 1)},
        {"null string", VT_BSTR, std::string("\0", 1)},
        {"bool", VT_BOOL, std::string("True\0", 5)},
        {"bstrref", VT_BSTR | VT_BYREF, std::string("through reference\0", 18)},
        {"varref", VT_VARIANT | VT_BYREF, std::string("-7\0", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT data;
        VariantInit(&data);
        data.vt = c.vt;
        switch (c.vt) {
            case VT_I4:
                data.lVal = 42;
                break;
            case VT_I2:
                data.iVal = 7;
                break;
            case VT_R8:
                data.dblVal = 1.5;
                break;
            case VT_CY:
                // Currency is an integer scaled by 10000: 125000 / 10000 = 12.5.
                data.cyVal.int64 = 125000;
                break;
            case VT_DECIMAL:
                // Field by field: the platform's decimal shares its first bytes with vt.
                data.decVal.scale = 2;
                // With scale 2 and a negative sign, 12345 means -123.45.
                data.decVal.sign = DECIMAL_NEG;
                data.decVal.Hi32 = 0;
                data.decVal.Lo64 = 12345;
                break;
            case VT_BOOL:
                data.boolVal = VARIANT_TRUE;
                break;
            case VT_BSTR | VT_BYREF:
                data.pbstrVal = &referenced;
                break;
            case VT_VARIANT | VT_BYREF:
                data.pvarVal = &inner;
                break;
            default:
                break;
        }
        // A plain copy is enough for the comparison of vt and eight bytes of the union. In the
        // by-reference cases those bytes hold a pointer, so the data behind it is checked after
        // the loop.
        const VARIANT before = data;
        ASSERT_EQ(store(wpath(), widen(c.name), data), S_OK);
        // The caller's variant is left as it was.
        EXPECT_EQ(data.vt, before.vt);
        EXPECT_EQ(data.llVal, before.llVal);
        DWORD kind = 0;
        std::string bytes;
        ASSERT_TRUE(getRaw(path(), c.name, kind, bytes));
        EXPECT_EQ(kind, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(bytes, c.stored);
    }
    // The text behind the reference keeps its spaces although the stored form was trimmed, and the
    // inner variant was not turned into text in place.
    EXPECT_EQ(utf8(referenced), " through reference ");
    EXPECT_EQ(inner.vt, VT_I4);
    SysFreeString(referenced);
}

TEST_F(RegistryCases, StoredTextReadsBackIncludingWindows1252Letters) {
    const OLECHAR* text = OLESTR("Gr\u00FC\u00DFe \u20AC5");
    ASSERT_EQ(storeText(wpath(), OLESTR("v"), text), S_OK);
    DWORD kind = 0;
    std::string bytes;
    ASSERT_TRUE(getRaw(path(), "v", kind, bytes));
    // The eight characters take one byte each in Windows-1252, nine with the NUL. The literal is
    // split because a hex escape swallows all hex digits after it: "\xDF" followed directly by "e"
    // would be read as one longer escape.
    EXPECT_EQ(bytes, std::string("Gr\xFC\xDF"
                                 "e \x80"
                                 "5\0",
                                 9));
    Variant result;
    ASSERT_EQ(query(wpath(), OLESTR("v"), result), S_OK);
    ASSERT_EQ(result.v.vt, VT_BSTR);
    EXPECT_EQ(utf8(result.v.bstrVal), utf8(text, 8));
}

TEST_F(RegistryCases, CharactersOutsideWindows1252BecomeQuestionMarks) {
    // Two characters without a Windows-1252 form become one question mark each, giving five bytes
    // with the NUL. The status is still S_OK, so the caller is not told of the loss.
    ASSERT_EQ(storeText(wpath(), OLESTR("v"), OLESTR("a\u0416b\u4E2D")), S_OK);
    DWORD kind = 0;
    std::string bytes;
    ASSERT_TRUE(getRaw(path(), "v", kind, bytes));
    EXPECT_EQ(bytes, std::string("a?b?\0", 5));
    // Names and paths go through the same conversion.
    ASSERT_EQ(storeText(wpath() + OLESTR("\\k\u0416"), OLESTR("n\u0416"), OLESTR("x")), S_OK);
    // The key and value really carry a question mark in their names, so names that differ just in
    // such characters end up as the same one.
    EXPECT_TRUE(getRaw(path("k?"), "n?", kind, bytes));
}

TEST_F(RegistryCases, StoringCreatesEveryMissingLevel) {
    // The test's own key is absent as well, so it has to be created along with the three levels
    // below it.
    ASSERT_EQ(storeText(wpath("one\\two\\three"), OLESTR("v"), OLESTR("deep")), S_OK);
    EXPECT_TRUE(keyExists(path("one")));
    EXPECT_TRUE(keyExists(path("one\\two")));
    DWORD kind = 0;
    std::string bytes;
    ASSERT_TRUE(getRaw(path("one\\two\\three"), "v", kind, bytes));
    EXPECT_EQ(bytes, std::string("deep\0", 5));
}

TEST_F(RegistryCases, CreateKeyMakesDeepPathsAndGivesAnEmptyVariant) {
    Variant made, failed;
    made.v.vt = VT_I4;  // whatever the caller left there is replaced
    ASSERT_EQ(registry_->regCreate_A_Key(kCurrentUser, Bstr(wpath("a\\b\\c")), &made.v), S_OK);
    EXPECT_EQ(made.v.vt, VT_EMPTY);
    EXPECT_TRUE(keyExists(path("a\\b\\c")));
    // An invalid root: nothing is created, still an empty variant.
    ASSERT_EQ(registry_->regCreate_A_Key(0, Bstr(OLESTR("nowhere")), &failed.v), S_OK);
    // Status and result are the same as after a success, so a caller has to ask regDoes_Key_Exist
    // to learn whether the key was made.
    EXPECT_EQ(failed.v.vt, VT_EMPTY);
}

TEST_F(RegistryCases, DeleteKeySemantics) {
    setRaw(path("leaf"), "v", REG_SZ, std::string("1\0", 2));
    setRaw(path("parent\\child"), "v", REG_SZ, std::string("1\0", 2));
    // The cases run in order on the same keys. keyPath names the parent and subkey the key to
    // delete below it; the outcome is in the boolean, while the status is S_OK in all four.
    const struct {
        const char* what;
        std::string keyPath;
        const OLECHAR* subkey;
        bool deleted;
    } cases[] = {
        {"missing path", path("nothing"), OLESTR("leaf"), false},
        {"missing subkey", path(), OLESTR("nothing"), false},
        {"subkey with children", path(), OLESTR("parent"), false},
        {"leaf subkey", path(), OLESTR("leaf"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT_BOOL result = 123;
        ASSERT_EQ(registry_->regDelete_A_Key(kCurrentUser, Bstr(widen(c.keyPath)), Bstr(c.subkey),
                                             &result),
                  S_OK);
        EXPECT_EQ(result, c.deleted ? VARIANT_TRUE : VARIANT_FALSE);
    }
    EXPECT_FALSE(keyExists(path("leaf")));
    // The refused deletion must leave the child in place too, not just the parent.
    EXPECT_TRUE(keyExists(path("parent\\child")));
}

// A string parameter never given a value arrives as a null BSTR. It reaches
// the registry functions as no name at all: for keys and values that is the
// key itself and its default value, but a key deletion without a name
// deletes nothing, where an empty name would delete the key at the path.
TEST_F(RegistryCases, NullStringsAreNoNames) {
    setRaw(path("leaf"), "", REG_SZ, std::string("default\0", 8));
    // The check that follows makes sure the wrapper keeps null as null; an empty BSTR would turn
    // this into a test of empty names.
    const Bstr none(static_cast<const OLECHAR*>(nullptr));
    ASSERT_EQ(static_cast<BSTR>(none), nullptr);

    VARIANT_BOOL deleted = 123;
    // Comes first, and the key must survive it, because the later steps work on "leaf".
    ASSERT_EQ(registry_->regDelete_A_Key(kCurrentUser, Bstr(wpath("leaf")), none, &deleted), S_OK);
    EXPECT_EQ(deleted, VARIANT_FALSE);
    EXPECT_TRUE(keyExists(path("leaf")));

    Variant read;
    ASSERT_EQ(registry_->regQuery_A_Key(kCurrentUser, Bstr(wpath("leaf")), none, &read.v), S_OK);
    ASSERT_EQ(read.v.vt, VT_BSTR);
    EXPECT_EQ(utf8(read.v.bstrVal), "default");
    VARIANT_BOOL exists = VARIANT_FALSE;
    // A null path means the hive itself, as an empty path does.
    ASSERT_EQ(registry_->regDoes_Key_Exist(kCurrentUser, none, &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_TRUE);

    Variant data;
    data.v.vt = VT_BSTR;
    // Trimming applies to the default value too: " new " is stored as "new" and a NUL, 4 bytes.
    data.v.bstrVal = SysAllocString(OLESTR(" new "));
    ASSERT_EQ(registry_->regCreate_Key_Value(kCurrentUser, Bstr(wpath("leaf")), none, &data.v),
              S_OK);
    DWORD kind = 0;
    std::string bytes;
    ASSERT_TRUE(getRaw(path("leaf"), "", kind, bytes));
    EXPECT_EQ(bytes, std::string("new\0", 4));
    Variant removed;
    // Despite its name, regDelete_Sub_Key deletes a value. Without a name that is the default
    // value, and the key stays.
    ASSERT_EQ(registry_->regDelete_Sub_Key(kCurrentUser, Bstr(wpath("leaf")), none, &removed.v),
              S_OK);
    EXPECT_FALSE(getRaw(path("leaf"), "", kind, bytes));
    EXPECT_TRUE(keyExists(path("leaf")));
}

TEST_F(RegistryCases, DeleteValueRemovesItAndAlwaysGivesAnEmptyVariant) {
    setRaw(path(), "gone", REG_SZ, std::string("1\0", 2));
    setRaw(path(), "kept", REG_SZ, std::string("2\0", 2));
    // The order matters: the first case removes "gone", so the second, asking for the same name,
    // finds it missing.
    const struct {
        const char* what;
        WideString keyPath;
        const OLECHAR* name;
    } cases[] = {
        {"present value", wpath(), OLESTR("gone")},
        {"missing value", wpath(), OLESTR("gone")},
        {"missing key", wpath("nothing"), OLESTR("gone")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Variant result;
        // Set beforehand so that VT_EMPTY afterwards shows the method really wrote its result.
        result.v.vt = VT_I4;
        ASSERT_EQ(
            registry_->regDelete_Sub_Key(kCurrentUser, Bstr(c.keyPath), Bstr(c.name), &result.v),
            S_OK);
        EXPECT_EQ(result.v.vt, VT_EMPTY);
    }
    DWORD kind = 0;
    std::string bytes;
    EXPECT_FALSE(getRaw(path(), "gone", kind, bytes));
    EXPECT_TRUE(getRaw(path(), "kept", kind, bytes));
    // Asking for a value in a missing key must not create that key on the way.
    EXPECT_FALSE(keyExists(path("nothing")));
}

TEST_F(RegistryCases, TextLongerThan32766CharactersBeforeItsNulOverflows) {
    // Counted from 1, the NUL of the longest text is at position 32767, the largest signed 16-bit
    // value. One more character puts it at 32768, which no longer fits.
    setRaw(path(), "longest", REG_SZ, std::string(32766, 'x') + '\0');
    setRaw(path(), "too long", REG_SZ, std::string(32767, 'y') + '\0');
    setRaw(path(), "no nul", REG_SZ, std::string(40000, 'z'));
    Variant longest, tooLong, noNul;
    ASSERT_EQ(query(wpath(), OLESTR("longest"), longest), S_OK);
    ASSERT_EQ(longest.v.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(longest.v.bstrVal), 32766u);
    EXPECT_EQ(query(wpath(), OLESTR("too long"), tooLong), kOverflowStatus);
    // Without any NUL the position stays 0 and the whole text is the result.
    ASSERT_EQ(query(wpath(), OLESTR("no nul"), noNul), S_OK);
    // The limit concerns the position of the NUL, not the length: 40000 characters without one
    // come back in full.
    EXPECT_EQ(SysStringLen(noNul.v.bstrVal), 40000u);
    // The object goes on working after the failure.
    EXPECT_TRUE(exists(wpath()));
}

TEST_F(RegistryCases, PropertiesAreThePredefinedHiveValues) {
    using Getter = HRESULT (STDMETHODCALLTYPE _Registry::*)(LONG*);
    const struct {
        Getter get;
        uint32_t value;
    } cases[] = {
        {&_Registry::get_HKEY_CLASSES_ROOT, 0x80000000u},
        {&_Registry::get_HKEY_CURRENT_USER, 0x80000001u},
        {&_Registry::get_HKEY_LOCAL_MACHINE, 0x80000002u},
        {&_Registry::get_HKEY_USERS, 0x80000003u},
        {&_Registry::get_HKEY_PERFORMANCE_DATA, 0x80000004u},
        {&_Registry::get_HKEY_CURRENT_CONFIG, 0x80000005u},
        {&_Registry::get_HKEY_DYN_DATA, 0x80000006u},
    };
    for (const auto& c : cases) {
        // The second round shows that reading a property does not change what it gives next time.
        for (int round = 0; round < 2; ++round) {
            LONG value = 0;
            ASSERT_EQ((registry_.get()->*c.get)(&value), S_OK);
            // LONG is signed, so 0x80000001 arrives as -2147483647, the number the late-bound
            // tests pass as a root.
            EXPECT_EQ(value, static_cast<LONG>(c.value));
        }
    }
    EXPECT_FALSE(keyExists(path()));
}

TEST_F(RegistryCases, AnswersForItsInterfacesOnly) {
    Ref<IUnknown> unknown;
    Ref<IDispatch> dispatch;
    Ref<IClassFactory> factory;
    EXPECT_EQ(registry_->QueryInterface(IID_IUnknown, unknown.outVoid()), S_OK);
    EXPECT_EQ(registry_->QueryInterface(IID_IDispatch, dispatch.outVoid()), S_OK);
    EXPECT_EQ(registry_->QueryInterface(IID_IClassFactory, factory.outVoid()), E_NOINTERFACE);
    // A refused request must leave a null pointer behind, since Ref would otherwise hold something
    // it never received.
    EXPECT_EQ(factory.get(), nullptr);
}

// ------------------------------------------------------------ late binding

class LateBound : public RegistryCases {
  protected:
    DISPID idOf(const OLECHAR* name) {
        // GetIDsOfNames takes non-const strings, hence the cast. With a single name the answer is
        // the member's own number.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        EXPECT_EQ(registry_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        return id;
    }
};

TEST_F(LateBound, MembersAreNumberedInOrderAndFoundWithoutRegardToCase) {
    // The position in this list is the dispatch number less one: the first property is 1, the last
    // method 13. The mixed spellings check that case is ignored.
    const OLECHAR* names[] = {
        OLESTR("HKEY_CLASSES_ROOT"), OLESTR("hkey_current_user"),     OLESTR("HKEY_LOCAL_MACHINE"),
        OLESTR("HKEY_USERS"),        OLESTR("HKEY_PERFORMANCE_DATA"), OLESTR("HKEY_CURRENT_CONFIG"),
        OLESTR("HKEY_DYN_DATA"),     OLESTR("regDelete_Sub_Key"),     OLESTR("REGDOES_KEY_EXIST"),
        OLESTR("regQuery_A_Key"),    OLESTR("regcreate_key_value"),   OLESTR("regCreate_A_Key"),
        OLESTR("regDelete_A_Key")};
    for (DISPID i = 0; i < 13; ++i) EXPECT_EQ(idOf(names[i]), i + 1);

    // The first name is the member and the rest are its parameters, numbered from 0 in declared
    // order: root 0, path 1, value name 2, data 3. They are asked for out of order here.
    LPOLESTR withParams[] = {const_cast<LPOLESTR>(OLESTR("regCreate_Key_Value")),
                             const_cast<LPOLESTR>(OLESTR("VARREGDATA")),
                             const_cast<LPOLESTR>(OLESTR("lngRootKey")),
                             const_cast<LPOLESTR>(OLESTR("strregsubkey"))};
    DISPID ids[4] = {};
    ASSERT_EQ(registry_->GetIDsOfNames(IID_NULL, withParams, 4, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 11);
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(ids[3], 2);

    LPOLESTR unknown[] = {const_cast<LPOLESTR>(OLESTR("regNothing"))};
    DISPID id = 0;
    EXPECT_EQ(registry_->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    LPOLESTR badParam[] = {const_cast<LPOLESTR>(OLESTR("regQuery_A_Key")),
                           const_cast<LPOLESTR>(OLESTR("varRegData"))};
    EXPECT_EQ(registry_->GetIDsOfNames(IID_NULL, badParam, 2, 0, ids), DISP_E_UNKNOWNNAME);
    // The member is still resolved when a parameter is not. The array held 11 and 3 from the call
    // before, so both entries must have been rewritten.
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(LateBound, PropertyGetAndCallsWithPositionalAndNamedArguments) {
    Variant hiveResult;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // Member 2 is the HKEY_CURRENT_USER property.
    ASSERT_EQ(registry_->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &hiveResult.v, nullptr,
                                nullptr),
              S_OK);
    EXPECT_EQ(hiveResult.v.vt, VT_I4);
    EXPECT_EQ(hiveResult.v.lVal, kCurrentUser);

    // regCreate_Key_Value(root, path, name, data): named, in shuffled order,
    // the root as text, the data by reference.
    Bstr keyPath(wpath("late"));
    BSTR data = SysAllocString(OLESTR("  named  "));
    VARIANT args[4];
    for (VARIANT& a : args) VariantInit(&a);
    args[0].vt = VT_BSTR | VT_BYREF;  // varRegData
    args[0].pbstrVal = &data;
    args[1].vt = VT_BSTR;  // strRegSubKey
    args[1].bstrVal = SysAllocString(OLESTR("v"));
    args[2].vt = VT_BSTR;  // lngRootKey, coerced
    // -2147483647 is 0x80000001 as a signed number, the current user's hive.
    args[2].bstrVal = SysAllocString(OLESTR("-2147483647"));
    args[3].vt = VT_BSTR;  // strRegKeyPath
    // Lent by keyPath, so it is not among the strings freed after the call.
    args[3].bstrVal = keyPath;
    // named[i] tells which parameter args[i] fills: data, value name, root, path.
    DISPID named[4] = {3, 2, 0, 1};
    DISPPARAMS call = {args, named, 4, 4};
    Variant ignored;
    UINT argErr = 99;
    ASSERT_EQ(
        registry_->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &call, &ignored.v, nullptr, &argErr),
        S_OK);
    EXPECT_EQ(ignored.v.vt, VT_EMPTY);
    // The caller's string keeps its spaces; just the stored copy is trimmed, as the query below
    // shows.
    EXPECT_EQ(utf8(data), "  named  ");
    SysFreeString(args[1].bstrVal);
    SysFreeString(args[2].bstrVal);
    SysFreeString(data);

    // regQuery_A_Key positionally (last argument first): the root as a
    // double, the path by reference.
    BSTR pathRef = SysAllocString(keyPath);
    VARIANT qargs[3];
    for (VARIANT& a : qargs) VariantInit(&a);
    qargs[0].vt = VT_BSTR;
    qargs[0].bstrVal = SysAllocString(OLESTR("v"));
    qargs[1].vt = VT_BSTR | VT_BYREF;
    qargs[1].pbstrVal = &pathRef;
    qargs[2].vt = VT_R8;
    qargs[2].dblVal = -2147483647.0;
    // Without named arguments the array runs backwards: qargs[2] is the root, qargs[1] the path
    // and qargs[0] the value name.
    DISPPARAMS qcall = {qargs, nullptr, 3, 0};
    Variant text;
    // Both flags are set together, as automation callers may do when they want a result; the
    // method must still be reached.
    ASSERT_EQ(registry_->Invoke(10, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &qcall,
                                &text.v, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(text.v.vt, VT_BSTR);
    EXPECT_EQ(utf8(text.v.bstrVal), "named");
    SysFreeString(qargs[0].bstrVal);
    SysFreeString(pathRef);

    // regDoes_Key_Exist with one positional and one named argument.
    VARIANT eargs[2];
    VariantInit(&eargs[0]);
    VariantInit(&eargs[1]);
    eargs[0].vt = VT_BSTR;  // named: strRegKeyPath
    eargs[0].bstrVal = keyPath;
    eargs[1].vt = VT_I4;  // positional: lngRootKey
    eargs[1].lVal = kCurrentUser;
    // Named arguments stand first in the array, positional ones after them. eargs[0] goes to
    // parameter 1 by name and eargs[1] fills parameter 0.
    DISPID enamed[1] = {1};
    DISPPARAMS ecall = {eargs, enamed, 2, 1};
    Variant found;
    ASSERT_EQ(
        registry_->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &ecall, &found.v, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(found.v.vt, VT_BOOL);
    EXPECT_EQ(found.v.boolVal, VARIANT_TRUE);
}

TEST_F(LateBound, ReportsBadCallsWithAutomationErrors) {
    Bstr keyPath(wpath());
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = keyPath;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(OLESTR("not a number"));
    DISPPARAMS mismatch = {args, nullptr, 2, 0};
    UINT argErr = 99;
    Variant result;
    EXPECT_EQ(
        registry_->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &mismatch, &result.v, nullptr, &argErr),
        DISP_E_TYPEMISMATCH);
    // The index counts within args and is not the parameter number: the root is parameter 0 but
    // sits in args[1].
    EXPECT_EQ(argErr, 1u);
    // Freed before the double is written, because both share the variant's storage and the pointer
    // would be lost.
    SysFreeString(args[1].bstrVal);

    args[1].vt = VT_R8;
    // A number, but far beyond the 32-bit range of about 2.1e9. The call structure points at args,
    // so it sees the new value without being rebuilt.
    args[1].dblVal = 1e12;
    EXPECT_EQ(
        registry_->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &mismatch, &result.v, nullptr, &argErr),
        DISP_E_OVERFLOW);

    DISPPARAMS tooFew = {args, nullptr, 1, 0};
    EXPECT_EQ(
        registry_->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &tooFew, &result.v, nullptr, nullptr),
        DISP_E_BADPARAMCOUNT);
    DISPID unknownParam[1] = {7};
    // args[1] still holds 1e12, so this result also shows that an unknown parameter name is
    // reported ahead of a failing conversion.
    DISPPARAMS badName = {args, unknownParam, 2, 1};
    EXPECT_EQ(
        registry_->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &badName, &result.v, nullptr, &argErr),
        DISP_E_PARAMNOTFOUND);
    // Members run from 1 to 13, so 14 is the first number beyond them. Member 1 can be read but
    // not assigned.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(
        registry_->Invoke(14, IID_NULL, 0, DISPATCH_METHOD, &none, &result.v, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(
        registry_->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, &result.v, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
}

TEST_F(LateBound, AFailureStatusArrivesAsAnException) {
    setRaw(path(), "too long", REG_SZ, std::string(32767, 'y') + '\0');
    Bstr keyPath(wpath()), name(OLESTR("too long"));
    VARIANT args[3];
    for (VARIANT& a : args) VariantInit(&a);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = name;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = keyPath;
    args[2].vt = VT_I4;
    args[2].lVal = kCurrentUser;
    DISPPARAMS call = {args, nullptr, 3, 0};
    // Zeroed so that strings the call does not fill in stay null, which SysFreeString accepts.
    EXCEPINFO info{};
    Variant result;
    // A direct call returns kOverflowStatus itself; Invoke returns DISP_E_EXCEPTION and puts that
    // status into scode.
    ASSERT_EQ(registry_->Invoke(10, IID_NULL, 0, DISPATCH_METHOD, &call, &result.v, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, kOverflowStatus);
    EXPECT_EQ(utf8(info.bstrDescription), "Overflow");
    // The strings in EXCEPINFO belong to the caller, who has to free them.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
}

}  // namespace
}  // namespace torvane::test

// The object model's automation strings, variants, identifiers and code page
// conversion, checked against what callers know from Windows.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/win32.h"
#include "registry/registry_interface.h"
#include "tests/registry/registry_test_support.h"

namespace torvane::test {
namespace {

// ------------------------------------------------------------------- BSTR

TEST(Bstr, CarriesItsByteCountInFrontAndATerminatorAfter) {
    // The zero in the middle shows that the length comes from the stored count: a search for a
    // terminator would stop after one character.
    const OLECHAR text[] = {'a', 0, 'b'};
    BSTR s = SysAllocStringLen(text, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    uint32_t prefix = 0;
    // The count sits in the four bytes before the address the caller holds, and it is in bytes:
    // three units of two bytes make 6. The terminator at s[3] is not part of it.
    std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 'b');
    EXPECT_EQ(s[3], 0);
    SysFreeString(s);
}

TEST(Bstr, FromTerminatedTextNullAndBytes) {
    BSTR s = SysAllocString(OLESTR("hello"));
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(utf8(s), "hello");
    SysFreeString(s);
    // A null source gives a null string, which counts as length 0 and may be freed like any other.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // Here a null source with length 0 still allocates, giving a real empty string with its
    // terminator, unlike the null result above.
    BSTR empty = SysAllocStringLen(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    SysFreeString(empty);
    // A byte string may have an odd length. Three bytes hold only one whole two-byte unit, so the
    // character length rounds down to 1.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    // The comparison covers the three bytes and the two zero bytes of the terminator that follow
    // directly after them.
    EXPECT_EQ(std::memcmp(bytes, "abc\0\0", 5), 0);
    SysFreeString(bytes);
}

// --------------------------------------------------------------- variants

struct TextCase {
    const char* what;
    // A plain bitwise copy that owns nothing: the by-reference cases point at locals of the test,
    // which must outlive the table.
    VARIANT value;
    USHORT flags;
    const char* text;  // null: the change must fail with type mismatch
};

// Only the type tag is set; the caller has to fill the matching member before the value is read.
VARIANT make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

TEST(Variant, TextFormsOfTheKindsInUse) {
    BSTR referenced = SysAllocString(OLESTR("by ref"));
    VARIANT inner = make(VT_I4);
    inner.lVal = -12;
    std::vector<TextCase> cases;
    cases.push_back({"empty", make(VT_EMPTY), 0, ""});
    cases.push_back({"null", make(VT_NULL), 0, nullptr});
    VARIANT v = make(VT_I2);
    v.iVal = -5;
    cases.push_back({"I2", v, 0, "-5"});
    v = make(VT_I4);
    v.lVal = 2147483647;
    cases.push_back({"I4", v, 0, "2147483647"});
    // Whole numbers lose their decimal point, and very large or small values switch to an exponent
    // of at least two digits. A number of fifteen digits is still written out in full.
    const struct {
        double d;
        const char* text;
    } doubles[] = {{1.5, "1.5"},    {0.1, "0.1"},    {-3.0, "-3"},
                   {1e20, "1E+20"}, {1e-5, "1E-05"}, {123456789012345.0, "123456789012345"}};
    for (const auto& d : doubles) {
        v = make(VT_R8);
        v.dblVal = d.d;
        cases.push_back({"R8", v, 0, d.text});
    }
    // A currency is a whole number of ten-thousandths, so 125000 is 12.5 and -1 is -0.0001. The
    // smallest value has no positive counterpart in 64 bits, so a conversion that simply negated
    // it first would overflow.
    const struct {
        LONGLONG ten_thousandths;
        const char* text;
    } currencies[] = {{125000, "12.5"},
                      {10000, "1"},
                      {-1, "-0.0001"},
                      {0, "0"},
                      {std::numeric_limits<LONGLONG>::min(), "-922337203685477.5808"}};
    for (const auto& c : currencies) {
        v = make(VT_CY);
        v.cyVal.int64 = c.ten_thousandths;
        cases.push_back({"CY", v, 0, c.text});
    }
    // The value is the 96-bit number made of hi and lo, divided by ten to the power of scale, with
    // the sign kept apart. So 12345 at scale 2 is 123.45, 150 at scale 2 loses its trailing zero
    // and becomes 1.5, and a negative zero is written without its sign. The last two rows use the
    // largest 96-bit number at the smallest and the largest scale.
    const struct {
        ULONG hi;
        ULONGLONG lo;
        BYTE scale;
        BYTE sign;
        const char* text;
    } decimals[] = {
        {0, 12345, 2, DECIMAL_NEG, "-123.45"},
        {0, 150, 2, 0, "1.5"},
        {0, 5, 3, 0, "0.005"},
        {0, 0, 4, DECIMAL_NEG, "0"},
        {0xFFFFFFFFu, ~0ull, 0, 0, "79228162514264337593543950335"},
        {0xFFFFFFFFu, ~0ull, 28, 0, "7.9228162514264337593543950335"},
    };
    for (const auto& d : decimals) {
        v = make(VT_DECIMAL);
        // The members are set one by one because in the Windows layout a DECIMAL overlaps the type
        // tag; assigning a whole DECIMAL would overwrite the tag set just before.
        v.decVal.Hi32 = d.hi;
        v.decVal.Lo64 = d.lo;
        v.decVal.scale = d.scale;
        v.decVal.sign = d.sign;
        cases.push_back({"DECIMAL", v, 0, d.text});
    }
    v = make(VT_BOOL);
    // VARIANT_TRUE is -1, with all bits set, and that number is the text form unless the flag asks
    // for words.
    v.boolVal = VARIANT_TRUE;
    cases.push_back({"BOOL", v, 0, "-1"});
    cases.push_back({"BOOL alpha", v, VARIANT_ALPHABOOL, "True"});
    v.boolVal = VARIANT_FALSE;
    cases.push_back({"BOOL alpha false", v, VARIANT_ALPHABOOL, "False"});
    v = make(VT_BSTR | VT_BYREF);
    v.pbstrVal = &referenced;
    cases.push_back({"BSTR by reference", v, 0, "by ref"});
    v = make(VT_VARIANT | VT_BYREF);
    v.pvarVal = &inner;
    cases.push_back({"VARIANT by reference", v, 0, "-12"});

    for (TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        Variant out;
        const HRESULT hr = VariantChangeType(&out.v, &c.value, c.flags, VT_BSTR);
        if (!c.text) {
            EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
            // A failed change must leave the target empty, so there is no string to read and the
            // loop moves on.
            EXPECT_EQ(out.v.vt, VT_EMPTY);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(out.v.vt, VT_BSTR);
        EXPECT_EQ(utf8(out.v.bstrVal), c.text);
    }
    EXPECT_EQ(utf8(referenced), "by ref");  // a reference is read, never taken over
    SysFreeString(referenced);
}

TEST(Variant, ChangesToLongRoundingHalvesToEven) {
    // A half goes to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4. Text that is no
    // number is a type mismatch, while a number just past the range, 2147483648, is an overflow.
    // The lowest value is written as a subtraction because 2147483648 does not fit the type before
    // the minus is applied.
    const struct {
        const OLECHAR* text;
        HRESULT hr;
        LONG value;
    } texts[] = {
        {OLESTR("5"), S_OK, 5},
        {OLESTR(" 42 "), S_OK, 42},
        {OLESTR("-2147483648"), S_OK, -2147483647 - 1},
        {OLESTR("2.5"), S_OK, 2},
        {OLESTR("3.5"), S_OK, 4},
        {OLESTR("abc"), DISP_E_TYPEMISMATCH, 0},
        {OLESTR(""), DISP_E_TYPEMISMATCH, 0},
        {OLESTR("2147483648"), DISP_E_OVERFLOW, 0},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(utf8(t.text, SysStringLen(Bstr(t.text))));
        Variant in, out;
        in.v.vt = VT_BSTR;
        in.v.bstrVal = SysAllocString(t.text);
        EXPECT_EQ(VariantChangeType(&out.v, &in.v, 0, VT_I4), t.hr);
        // The target is looked at only after success, since a failed change has no number to
        // compare.
        if (t.hr == S_OK) {
            EXPECT_EQ(out.v.vt, VT_I4);
            EXPECT_EQ(out.v.lVal, t.value);
        }
    }
    Variant i2, r8, boolean, out;
    i2.v.vt = VT_I2;
    // A negative 16-bit value shows that the sign is carried into the wider type.
    i2.v.iVal = -300;
    ASSERT_EQ(VariantChangeType(&out.v, &i2.v, 0, VT_I4), S_OK);
    EXPECT_EQ(out.v.lVal, -300);
    r8.v.vt = VT_R8;
    // 3e9 lies above 2147483647, so the change has to report an overflow instead of wrapping
    // round.
    r8.v.dblVal = 3e9;
    EXPECT_EQ(VariantChangeType(&out.v, &r8.v, 0, VT_I4), DISP_E_OVERFLOW);
    boolean.v.vt = VT_BOOL;
    boolean.v.boolVal = VARIANT_TRUE;
    ASSERT_EQ(VariantChangeType(&out.v, &boolean.v, 0, VT_I4), S_OK);
    EXPECT_EQ(out.v.lVal, -1);
}

TEST(Variant, CopyIsDeepAndChangeWorksInPlace) {
    Variant a, b;
    a.v.vt = VT_BSTR;
    a.v.bstrVal = SysAllocString(OLESTR("text"));
    ASSERT_EQ(VariantCopy(&b.v, &a.v), S_OK);
    ASSERT_EQ(b.v.vt, VT_BSTR);
    // The copy must have a string of its own, since two variants sharing one would both free it.
    EXPECT_NE(b.v.bstrVal, a.v.bstrVal);
    EXPECT_EQ(utf8(b.v.bstrVal), "text");

    Variant n;
    n.v.vt = VT_I4;
    n.v.lVal = 17;
    // Source and target are the same variant, so the old value has to be converted before it is
    // released. The way back is the stricter case, as the string being read is also the one to be
    // freed.
    ASSERT_EQ(VariantChangeType(&n.v, &n.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(utf8(n.v.bstrVal), "17");
    ASSERT_EQ(VariantChangeType(&n.v, &n.v, 0, VT_I4), S_OK);
    EXPECT_EQ(n.v.lVal, 17);
    EXPECT_EQ(VariantClear(&n.v), S_OK);
    EXPECT_EQ(n.v.vt, VT_EMPTY);
}

// ------------------------------------------------------------------ GUIDs

TEST(Guid, RegistryFormRoundTrips) {
    // The text is 32 hex digits, four hyphens and two braces, 38 characters, and the terminator
    // makes 39. That total is both the return value and the smallest buffer accepted, so a size of
    // 38 below gives 0.
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(CLSID_Registry, text, 39), 39);
    EXPECT_EQ(utf8(text, 38), "{449481E0-8F2F-47D2-BD48-834DBB1D9672}");
    EXPECT_EQ(text[38], 0);
    EXPECT_EQ(StringFromGUID2(CLSID_Registry, text, 38), 0);

    CLSID parsed{};
    // Parsing takes lower-case digits too, although the text form is written in upper case.
    ASSERT_EQ(CLSIDFromString(OLESTR("{342cd426-d6a5-41ff-9c57-849748226d59}"), &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, IID__Registry));
    EXPECT_TRUE(parsed == IID__Registry);
    EXPECT_FALSE(parsed == CLSID_Registry);
}

TEST(Guid, MalformedTextIsNoClass) {
    // Each entry breaks one rule: no closing brace, no braces, a G among the digits, a plus for a
    // hyphen, one digit too many, and a name that is no identifier at all.
    const OLECHAR* bad[] = {
        OLESTR("{449481E0-8F2F-47D2-BD48-834DBB1D9672"),
        OLESTR("449481E0-8F2F-47D2-BD48-834DBB1D9672"),
        OLESTR("{449481E0-8F2F-47D2-BD48-834DBB1D967G}"),
        OLESTR("{449481E0+8F2F-47D2-BD48-834DBB1D9672}"),
        OLESTR("{449481E0-8F2F-47D2-BD48-834DBB1D96720}"),
        OLESTR("NoSuch.ProgId"),
    };
    for (const OLECHAR* text : bad) {
        CLSID parsed = CLSID_Registry;
        EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING);
    }
}

// ------------------------------------------------------------- code pages

std::string toCodePage(UINT codePage, const OLECHAR* text, int count, BOOL* usedDefault = nullptr) {
    // The first call has no buffer and only asks for the size; the second fills exactly that many
    // bytes and must report the same number. The count is given explicitly, so no terminator ends
    // up in the result.
    const int n = WideCharToMultiByte(codePage, 0, text, count, nullptr, 0, nullptr, usedDefault);
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text, count, &out[0], n, nullptr, usedDefault), n);
    return out;
}

WideString fromCodePage(UINT codePage, const std::string& bytes) {
    const int n =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    WideString out(static_cast<size_t>(n), OLECHAR(0));
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
    return out;
}

TEST(CodePage, AnsiIsWindows1252WithQuestionMarksForTheRest) {
    // The euro sign goes to byte 80 and back, so the C1 control with that number has no byte of
    // its own and becomes a question mark. The flag must be set just when something was replaced.
    const struct {
        const OLECHAR* text;
        std::string bytes;
        bool replaced;
    } cases[] = {
        {OLESTR("abc"), "abc", false},
        {OLESTR("\u20AC\u201A\u0178"), "\x80\x82\x9F", false},
        {OLESTR("\u00A0\u00E9\u00FF"), "\xA0\xE9\xFF", false},
        {OLESTR("a\u0416b"), "a?b", true},
        {OLESTR("\U0001F600"), "?", true},  // one character, though two code units
        {OLESTR("\u0080"), "?", true},      // a C1 control that 1252 uses for the euro
    };
    for (const auto& c : cases) {
        BOOL used = FALSE;
        size_t n = 0;
        while (c.text[n]) ++n;
        EXPECT_EQ(toCodePage(CP_ACP, c.text, static_cast<int>(n), &used), c.bytes);
        EXPECT_EQ(used != FALSE, c.replaced);
    }
    // Bytes 81 and 8D have no character in 1252 and come back as the controls of the same number,
    // while 80 and 9F give the euro sign and a Y with diaeresis.
    EXPECT_EQ(fromCodePage(CP_ACP, "\x80\x81\x8D\x9F\xE9"),
              WideString(OLESTR("\u20AC\u0081\u008D\u0178\u00E9")));
}

TEST(CodePage, TerminatedInputCountsItsTerminatorAndSmallBuffersFail) {
    // A length of -1 means up to and including the terminator, so three letters count as 4.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, OLESTR("abc"), -1, nullptr, 0, nullptr, nullptr), 4);
    char small[2];
    // A buffer that is too small gives 0 and not the number of characters that would have fitted.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, OLESTR("abc"), -1, small, 2, nullptr, nullptr), 0);
    OLECHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 8), 4);
    EXPECT_EQ(wide[3], 0);
    // Three units would hold the letters but not the terminator, which is enough to fail.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
}

TEST(CodePage, Utf8BothWays) {
    // The input is four code units but three characters, as the last one is a surrogate pair. They
    // take 2, 3 and 4 bytes; encoding the halves of the pair separately would give a different
    // result.
    EXPECT_EQ(toCodePage(CP_UTF8, OLESTR("\u00E9\u20AC\U0001F600"), 4),
              "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(fromCodePage(CP_UTF8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              WideString(OLESTR("\u00E9\u20AC\U0001F600")));
    // The stray FF and the lead byte C3 cut off by the end each become one replacement character,
    // and the b between them survives. The literal is split because a b right after \xFF would be
    // read as another hex digit.
    EXPECT_EQ(fromCodePage(CP_UTF8,
                           "a\xFF"
                           "b\xC3"),
              WideString(OLESTR("a\uFFFDb\uFFFD")));
}

TEST(Apartment, FirstInitialisationOfAThreadSucceedsLaterOnesSayFalse) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE is still a success and counts as an initialisation, so it needs its own
    // CoUninitialize. Only after both are undone does the thread start afresh and get S_OK again.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

}  // namespace
}  // namespace torvane::test

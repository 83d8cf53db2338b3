// Variants: initialising, clearing, copying, and changing the kind of a value
// the way automation callers expect (numbers to text and back, booleans as -1
// and 0, a by-reference value read through its reference).
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/com.h"

namespace {

// The value a variant stands for once references are followed, or null when
// the reference is broken.
const VARIANT* dereferenced(const VARIANT* v, VARIANT& scratch) {
    // The result is v itself, the variant it refers to, or scratch, so it is valid no longer than
    // those are. Strings and interfaces in scratch are borrowed, which is why VariantChangeType
    // does not clear it.
    if (!(v->vt & VT_BYREF)) return v;
    if (!v->byref) return nullptr;
    VariantInit(&scratch);
    const VARTYPE kind = static_cast<VARTYPE>(v->vt & ~VT_BYREF);
    if (kind == VT_VARIANT) {
        // A reference to a variant is followed one step; if that variant is again a reference, it
        // counts as broken.
        const VARIANT* inner = v->pvarVal;
        return (inner->vt & VT_BYREF) ? nullptr : inner;
    }
    scratch.vt = kind;
    switch (kind) {
        case VT_I2:
            scratch.iVal = *v->piVal;
            break;
        case VT_I4:
            scratch.lVal = *v->plVal;
            break;
        case VT_R4:
            scratch.fltVal = *v->pfltVal;
            break;
        case VT_R8:
            scratch.dblVal = *v->pdblVal;
            break;
        case VT_DATE:
            scratch.date = *v->pdate;
            break;
        case VT_CY:
            scratch.cyVal = *v->pcyVal;
            break;
        case VT_DECIMAL:
            scratch.decVal = *v->pdecVal;
            break;
        case VT_BOOL:
            scratch.boolVal = *v->pboolVal;
            break;
        case VT_ERROR:
            scratch.scode = *v->pscode;
            break;
        case VT_BSTR:
            scratch.bstrVal = *v->pbstrVal;
            break;  // borrowed, never freed
        case VT_UNKNOWN:
            scratch.punkVal = *v->ppunkVal;
            break;
        case VT_DISPATCH:
            scratch.pdispVal = *v->ppdispVal;
            break;
        case VT_UI1:
            scratch.bVal = *v->pbVal;
            break;
        case VT_I1:
            scratch.cVal = *static_cast<char*>(v->byref);
            break;
        case VT_UI2:
            scratch.uiVal = *static_cast<USHORT*>(v->byref);
            break;
        case VT_UI4:
            scratch.ulVal = *static_cast<ULONG*>(v->byref);
            break;
        case VT_I8:
            scratch.llVal = *static_cast<LONGLONG*>(v->byref);
            break;
        case VT_UI8:
            scratch.ullVal = *static_cast<ULONGLONG*>(v->byref);
            break;
        case VT_INT:
            scratch.intVal = *static_cast<int*>(v->byref);
            break;
        case VT_UINT:
            scratch.uintVal = *static_cast<unsigned int*>(v->byref);
            break;
        default:
            return nullptr;
    }
    return &scratch;
}

// The decimal digits of the 96-bit whole number hi:lo, most significant first.
std::string digitsOf(uint32_t hi, uint64_t lo) {
    // Long division by 10 over three 32-bit limbs, highest first. The carried remainder is below
    // 10, so current fits 64 bits and each quotient fits its limb again. Each pass yields the
    // lowest digit: 120 gives 0, 2, 1, which is reversed at the end.
    uint32_t limbs[3] = {hi, static_cast<uint32_t>(lo >> 32), static_cast<uint32_t>(lo)};
    std::string digits;
    while (limbs[0] != 0 || limbs[1] != 0 || limbs[2] != 0) {
        uint64_t remainder = 0;
        for (uint32_t& limb : limbs) {
            const uint64_t current = (remainder << 32) | limb;
            limb = static_cast<uint32_t>(current / 10);
            remainder = current % 10;
        }
        digits.push_back(static_cast<char>('0' + remainder));
    }
    // Zero never enters the loop and still needs one digit.
    if (digits.empty()) digits = "0";
    return {digits.rbegin(), digits.rend()};
}

// Digits with a decimal point `scale` places from the right, written as
// automation writes currency and decimals: no trailing zeros after the
// point, no point without a fraction, no sign on zero.
std::string scaledText(bool negative, std::string digits, unsigned scale) {
    if (scale > 0) {
        // Leaves at least one digit before the point: "5" at scale 4 is padded to "00005" and
        // becomes "0.0005".
        if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
        digits.insert(digits.size() - scale, ".");
        while (digits.back() == '0') digits.pop_back();
        // Stripping zeros stops at the point, so whole digits survive: "100000" at scale 4 goes
        // through "10.0000" and "10." to "10".
        if (digits.back() == '.') digits.pop_back();
    }
    // Compared after the trimming, when a zero of whatever scale has shrunk to "0".
    if (negative && digits != "0") digits.insert(0, "-");
    return digits;
}

constexpr unsigned kCurrencyScale = 4;
// numberOf and toText check this limit before they hand a decimal to decimalValue or decimalText,
// which do not check it themselves.
constexpr unsigned kMaxDecimalScale = 28;

std::string currencyText(const CY& cy) {
    const bool negative = cy.int64 < 0;
    // The magnitude of the most negative value does not fit a signed number.
    const uint64_t magnitude =
        negative ? ~static_cast<uint64_t>(cy.int64) + 1 : static_cast<uint64_t>(cy.int64);
    // Currency counts ten-thousandths, so -12500 has magnitude 12500 and comes out as "-1.25".
    return scaledText(negative, digitsOf(0, magnitude), kCurrencyScale);
}

std::string decimalText(const DECIMAL& d) {
    return scaledText(d.sign & DECIMAL_NEG, digitsOf(d.Hi32, d.Lo64), d.scale);
}

double decimalValue(const DECIMAL& d) {
    // The factor is 2^64, the weight of Hi32 above Lo64. A double cannot hold all 96 bits, so this
    // value may be rounded; toText takes the exact digits through decimalText instead.
    const double whole =
        static_cast<double>(d.Hi32) * 18446744073709551616.0 + static_cast<double>(d.Lo64);
    const double value = whole / std::pow(10.0, d.scale);
    return (d.sign & DECIMAL_NEG) ? -value : value;
}

// Only one of i and d counts: i when integral is true, d otherwise. Keeping whole numbers in i
// preserves 64-bit values that a double would round.
struct Number {
    bool integral;
    long long i;
    double d;
};

std::string narrowAscii(BSTR s) {
    std::string out;
    const UINT n = SysStringLen(s);
    // A letter outside ASCII becomes a byte that fits no number and no word. Dropping it would
    // turn a digit followed by such a letter into a valid number.
    for (UINT k = 0; k < n; ++k) out += s[k] < 0x80 ? static_cast<char>(s[k]) : '\x01';
    return out;
}

HRESULT parseNumber(BSTR text, Number& out) {
    std::string s = narrowAscii(text);
    const auto first = s.find_first_not_of(' ');
    // Blank text is not zero, unlike VT_EMPTY in numberOf.
    if (first == std::string::npos) return DISP_E_TYPEMISMATCH;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    // strtod sets errno on a range error but does not reset it on success, so an old value would
    // be misread below.
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || s.find_first_of("xXpPnN") != std::string::npos)
        return DISP_E_TYPEMISMATCH;  // no hexadecimal floats, infinities or NaNs
    // ERANGE may also report a result too small for a double. Only an infinite one is an overflow;
    // "1e-400" passes with the tiny or zero value strtod returned.
    if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
    // Text is carried as a double even when it spells a whole number, so toInteger sends it
    // through rounding: "2.5" becomes 2.
    out = {false, 0, d};
    return S_OK;
}

HRESULT numberOf(const VARIANT& v, Number& out) {
    switch (v.vt) {
        case VT_EMPTY:
            out = {true, 0, 0};
            return S_OK;
        case VT_I1:
            out = {true, v.cVal, 0};
            return S_OK;
        case VT_UI1:
            out = {true, v.bVal, 0};
            return S_OK;
        case VT_I2:
            out = {true, v.iVal, 0};
            return S_OK;
        case VT_UI2:
            out = {true, v.uiVal, 0};
            return S_OK;
        case VT_I4:
            out = {true, v.lVal, 0};
            return S_OK;
        case VT_UI4:
            out = {true, v.ulVal, 0};
            return S_OK;
        case VT_INT:
            out = {true, v.intVal, 0};
            return S_OK;
        case VT_UINT:
            out = {true, v.uintVal, 0};
            return S_OK;
        case VT_I8:
            out = {true, v.llVal, 0};
            return S_OK;
        case VT_UI8:
            // Values above the signed maximum do not fit i and travel as a double, with i left at
            // 0.
            if (v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<long long>::max()))
                out = {false, 0, static_cast<double>(v.ullVal)};
            else
                out = {true, static_cast<long long>(v.ullVal), 0};
            return S_OK;
        case VT_BOOL:
            // Whatever nonzero value boolVal holds, true counts as -1.
            out = {true, v.boolVal ? -1 : 0, 0};
            return S_OK;
        case VT_R4:
            out = {false, 0, v.fltVal};
            return S_OK;
        case VT_R8:
            out = {false, 0, v.dblVal};
            return S_OK;
        case VT_DATE:
            out = {false, 0, v.date};
            return S_OK;
        case VT_CY:
            out = {false, 0, static_cast<double>(v.cyVal.int64) / 10000.0};
            return S_OK;
        case VT_DECIMAL:
            if (v.decVal.scale > kMaxDecimalScale) return E_INVALIDARG;
            out = {false, 0, decimalValue(v.decVal)};
            return S_OK;
        case VT_BSTR:
            return parseNumber(v.bstrVal, out);
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// Automation rounds a fraction to the nearest integer, halves to the even one.
HRESULT toInteger(const Number& n, long long lo, long long hi, long long& out) {
    // Whole numbers are compared exactly, without passing through a double.
    if (n.integral) {
        if (n.i < lo || n.i > hi) return DISP_E_OVERFLOW;
        out = n.i;
        return S_OK;
    }
    // Comparisons with NaN are false, so it would slip through the range test below.
    if (std::isnan(n.d)) return DISP_E_TYPEMISMATCH;
    // 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(n.d);  // the default mode rounds halves to even
    // The rounded value is what gets tested: with hi at 255, 255.4 rounds to 255 and passes, while
    // 255.5 rounds to 256 and overflows.
    if (r < static_cast<double>(lo) - 0.5 || r > static_cast<double>(hi) + 0.5)
        return DISP_E_OVERFLOW;
    out = static_cast<long long>(r);
    if (out < lo || out > hi) return DISP_E_OVERFLOW;
    return S_OK;
}

BSTR bstrOfAscii(const std::string& s) {
    // Callers pass ASCII, so each byte widens to one UTF-16 unit. Empty text still allocates an
    // empty string, which lets toText take null to mean out of memory.
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string textOfDouble(double d, int digits) {
    char buf[64];
    // %G drops trailing zeros and turns to an exponent for large or tiny values, so 1e20 prints as
    // "1E+20". The digit count hides binary noise: the float 0.1 is 0.100000001490116 as a double,
    // yet prints "0.1" with 7 digits.
    std::snprintf(buf, sizeof buf, "%.*G", digits, d);
    return buf;
}

HRESULT toText(const VARIANT& v, USHORT flags, VARIANT& out) {
    std::string text;
    switch (v.vt) {
        case VT_EMPTY:
            break;
        case VT_BSTR:
            out.bstrVal = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
            if (!out.bstrVal) return E_OUTOFMEMORY;
            out.vt = VT_BSTR;
            return S_OK;
        case VT_BOOL:
            // The flags matter for booleans alone; without them true is written as the number it
            // converts to.
            if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
                text = v.boolVal ? "True" : "False";
            else
                text = v.boolVal ? "-1" : "0";
            break;
        case VT_R4:
            text = textOfDouble(v.fltVal, 7);
            break;
        case VT_R8:
            text = textOfDouble(v.dblVal, 15);
            break;
        // Handled apart from the other integers because numberOf leaves i at 0 for values above
        // the signed maximum, and the default case prints i.
        case VT_UI8:
            text = std::to_string(v.ullVal);
            break;
        case VT_CY:
            text = currencyText(v.cyVal);
            break;
        case VT_DECIMAL:
            if (v.decVal.scale > kMaxDecimalScale) return E_INVALIDARG;
            text = decimalText(v.decVal);
            break;
        default: {
            Number n;
            // The kinds that get past this test are those numberOf returns as whole numbers. A
            // date is refused by name, since its value sits in d and would print as "0".
            if (v.vt == VT_NULL || v.vt == VT_DATE || FAILED(numberOf(v, n)))
                return DISP_E_TYPEMISMATCH;
            text = std::to_string(n.i);
        }
    }
    out.bstrVal = bstrOfAscii(text);
    if (!out.bstrVal) return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    return S_OK;
}

HRESULT toBool(const VARIANT& v, VARIANT& out) {
    if (v.vt == VT_BSTR) {
        std::string s = narrowAscii(v.bstrVal);
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The words match in any letter case but without trimming. Other text is read as a number,
        // so "0" is false, "-1" is true and " true" is a type mismatch.
        if (s == "true" || s == "false") {
            out.vt = VT_BOOL;
            out.boolVal = s == "true" ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    Number n;
    if (HRESULT hr = numberOf(v, n); FAILED(hr)) return hr;
    out.vt = VT_BOOL;
    // Fractions are not rounded first: 0.4 is true.
    out.boolVal = (n.integral ? n.i != 0 : n.d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Expects out to be VT_EMPTY and sets out.vt last, so a failed conversion leaves nothing in out to
// release.
HRESULT convert(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT& out) {
    // Has to come first: null to null succeeds here, while the tests below refuse null for other
    // targets except VT_EMPTY.
    if (v.vt == vt) return VariantCopy(&out, &v);
    // out is already empty, so there is nothing to store.
    if (vt == VT_EMPTY) return S_OK;
    if (v.vt == VT_NULL) return vt == VT_NULL ? S_OK : DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) return toText(v, flags, out);
    if (vt == VT_BOOL) return toBool(v, out);
    Number n;
    if (HRESULT hr = numberOf(v, n); FAILED(hr)) return hr;
    long long i = 0;
    HRESULT hr = S_OK;
    switch (vt) {
        case VT_I2:
            hr = toInteger(n, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max(),
                           i);
            out.iVal = static_cast<SHORT>(i);
            break;
        case VT_I4:
        case VT_INT:
            hr =
                toInteger(n, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), i);
            out.lVal = static_cast<LONG>(i);
            break;
        case VT_UI1:
            hr = toInteger(n, 0, 255, i);
            out.bVal = static_cast<BYTE>(i);
            break;
        case VT_I8:
            hr = toInteger(n, std::numeric_limits<long long>::min(),
                           std::numeric_limits<long long>::max(), i);
            out.llVal = i;
            break;
        case VT_R8:
            out.dblVal = n.integral ? static_cast<double>(n.i) : n.d;
            break;
        case VT_R4: {
            const double d = n.integral ? static_cast<double>(n.i) : n.d;
            // The largest float is about 3.4e38, so 1e39 overflows, and so does infinity. NaN
            // compares false and is carried over.
            if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
            out.fltVal = static_cast<float>(d);
            break;
        }
        // Several kinds can be read but not produced: dates, currency, decimals and VT_UI2 among
        // them.
        default:
            return DISP_E_TYPEMISMATCH;
    }
    // The member written above means nothing until vt names it.
    if (FAILED(hr)) return hr;
    out.vt = vt;
    return S_OK;
}

}  // namespace

// Overwrites without releasing, so a variant that owns a string or an interface must go through
// VariantClear instead.
STDAPI_(void) VariantInit(VARIANTARG* pvarg) {
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->brecVal = {nullptr, nullptr};
}

STDAPI VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    // A by-reference variant does not own what it points at; it is merely reset.
    if (!(pvarg->vt & VT_BYREF)) {
        switch (pvarg->vt) {
            case VT_BSTR:
                SysFreeString(pvarg->bstrVal);
                break;
            case VT_UNKNOWN:
                if (pvarg->punkVal) pvarg->punkVal->Release();
                break;
            case VT_DISPATCH:
                if (pvarg->pdispVal) pvarg->pdispVal->Release();
                break;
            default:
                // The variant is left as it was in this case, not reset.
                if (pvarg->vt & VT_ARRAY) return DISP_E_BADVARTYPE;  // no safe arrays here
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    if (pvargDest == pvargSrc) return S_OK;
    if (pvargSrc->vt & VT_ARRAY) return DISP_E_BADVARTYPE;
    // The new value is completed before the destination is touched, so running out of memory
    // leaves the destination intact. Taking the reference first also keeps an object alive when
    // both variants hold it and the destination has its last other count.
    VARIANT copy = *pvargSrc;
    if (!(copy.vt & VT_BYREF)) {
        switch (copy.vt) {
            case VT_BSTR:
                // A null string stays null and is not turned into an allocated empty one.
                if (pvargSrc->bstrVal) {
                    copy.bstrVal =
                        SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
                    if (!copy.bstrVal) return E_OUTOFMEMORY;
                }
                break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                // Both interface pointers share the same storage, so punkVal serves VT_DISPATCH
                // too.
                if (copy.punkVal) copy.punkVal->AddRef();
                break;
            default:
                break;
        }
    }
    if (HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
        // The destination refused to be cleared, so the string or reference just taken is given
        // back.
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                         VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    // The target has to be a plain kind; the source may be a reference, which dereferenced
    // resolves.
    if (vt & (VT_BYREF | VT_ARRAY)) return DISP_E_BADVARTYPE;
    VARIANT scratch;
    const VARIANT* source = dereferenced(pvarSrc, scratch);
    if (!source) return DISP_E_BADVARTYPE;
    VARIANT result;
    VariantInit(&result);
    if (HRESULT hr = convert(*source, wFlags, vt, result); FAILED(hr)) return hr;
    // The source may be the destination: it is cleared only once the new value exists.
    VariantClear(pvargDest);
    *pvargDest = result;
    return S_OK;
}

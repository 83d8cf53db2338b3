// Class and interface identifiers in their registry form:
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case hexadecimal digits.
#include <cstdio>
#include <cstring>

#include "platform/com.h"

namespace {

int hexValue(OLECHAR c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the digits from the highest down, shifting four bits for each: "C0" gives 12, then 12 * 16
// + 0 = 192. The calls here ask for at most 8 digits, well within 64 bits.
bool readHex(const OLECHAR* s, int digits, uint64_t& out) {
    out = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = hexValue(s[i]);
        if (v < 0) return false;
        out = (out << 4) | static_cast<uint64_t>(v);
    }
    return true;
}

// Parses exactly the braced form; anything else is not an identifier.
bool parseBraced(LPCOLESTR s, GUID& g) {
    size_t n = 0;
    while (s[n]) ++n;
    // Two braces, four hyphens and 32 digits make 38 characters. The length is tested first, so
    // the fixed positions after it lie within the text.
    if (n != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
        s[24] != '-')
        return false;
    uint64_t v;
    if (!readHex(s + 1, 8, v)) return false;
    g.Data1 = static_cast<uint32_t>(v);
    if (!readHex(s + 10, 4, v)) return false;
    g.Data2 = static_cast<uint16_t>(v);
    if (!readHex(s + 15, 4, v)) return false;
    g.Data3 = static_cast<uint16_t>(v);
    // The fourth group, characters 20 to 23, gives two bytes; the hyphen at 24 is skipped and the
    // loop below reads the last group from 25 to 36.
    for (int i = 0; i < 2; ++i) {
        if (!readHex(s + 20 + 2 * i, 2, v)) return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    for (int i = 0; i < 6; ++i) {
        if (!readHex(s + 25 + 2 * i, 2, v)) return false;
        g.Data4[2 + i] = static_cast<uint8_t>(v);
    }
    return true;
}

}  // namespace

STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(rguid.Data1), rguid.Data2, rguid.Data3, rguid.Data4[0],
                  rguid.Data4[1], rguid.Data4[2], rguid.Data4[3], rguid.Data4[4], rguid.Data4[5],
                  rguid.Data4[6], rguid.Data4[7]);
    constexpr int kChars = 39;  // 38 and the terminator
    // All or nothing: a buffer of fewer than 39 characters is left untouched and 0 returned.
    if (!lpsz || cchMax < kChars) return 0;
    for (int i = 0; i < kChars; ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
    return kChars;
}

STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (!lplpsz) return E_INVALIDARG;
    *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*lplpsz) return E_OUTOFMEMORY;
    StringFromGUID2(rclsid, *lplpsz, 39);
    return S_OK;
}

STDAPI IIDFromString(LPCOLESTR lpsz, LPGUID lpiid) {
    if (!lpiid) return E_INVALIDARG;
    // Null text is not an error: it stands for the null identifier.
    if (!lpsz) {
        *lpiid = GUID_NULL;
        return S_OK;
    }
    // Parsing goes into a local because parseBraced can fail with some fields already set; the
    // caller's value changes only on success.
    GUID g;
    if (!parseBraced(lpsz, g)) return E_INVALIDARG;
    *lpiid = g;
    return S_OK;
}

STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!pclsid) return E_INVALIDARG;
    if (!lpsz) {
        *pclsid = GUID_NULL;
        return S_OK;
    }
    GUID g;
    if (parseBraced(lpsz, g)) {
        *pclsid = g;
        return S_OK;
    }
    // Not an identifier: it may be a programmatic identifier.
    if (lpsz[0] != '{' && SUCCEEDED(CLSIDFromProgID(lpsz, pclsid))) return S_OK;
    *pclsid = GUID_NULL;
    // On failure the result is the null identifier, whatever the lookup by name may have left
    // there.
    return CO_E_CLASSSTRING;
}

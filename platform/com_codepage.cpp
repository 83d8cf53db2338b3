// Conversion between UTF-16 and the byte code pages callers name: CP_ACP is
// Windows-1252 on this system whatever the locale says (the registry keeps
// text in that code page), CP_UTF8 is UTF-8. A character the code page cannot
// hold becomes the default character, '?', as on Windows.
#include <string>

#include "platform/com.h"
#include "platform/windows1252.h"

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Decodes one UTF-8 sequence at s[i]; returns false for an invalid one, which
// then counts as one byte.
bool decodeUtf8(const unsigned char* s, int n, int& i, char32_t& c) {
    const unsigned char b = s[i];
    int extra;
    char32_t min;
    if (b < 0x80) {
        c = b;
        ++i;
        return true;
    } else if (b >= 0xC2 && b <= 0xDF) {
        extra = 1, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3, c = b & 0x07, min = 0x10000;
    } else {
        ++i;
        return false;
    }
    if (i + extra >= n) {  // cut short by the end of the input
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += extra + 1;
    return true;
}

}  // namespace

STDAPI_(int)
WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                    LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                    LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr))
        return 0;
    const bool utf8 = CodePage == CP_UTF8;
    if (!utf8 && CodePage != CP_ACP && CodePage != CP_OEMCP && CodePage != 1252) return 0;
    if (utf8 && (lpDefaultChar || lpUsedDefaultChar)) return 0;
    int n = cchWideChar;
    if (n < 0) {
        n = 0;
        while (lpWideCharStr[n]) ++n;
        ++n;  // the terminator is converted too
    }
    const char defaultChar = lpDefaultChar ? *lpDefaultChar : '?';
    bool usedDefault = false;
    std::string out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        char32_t c = lpWideCharStr[i];
        if (isHighSurrogate(static_cast<char16_t>(c)) && i + 1 < n &&
            isLowSurrogate(lpWideCharStr[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (lpWideCharStr[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate is no character
        }
        if (utf8) {
            torvane::text::appendUtf8(out, c);
        } else {
            const int b = torvane::text::toWindows1252(c);
            if (b < 0) {
                out += defaultChar;
                usedDefault = true;
            } else {
                out += static_cast<char>(b);
            }
        }
    }
    (void)dwFlags;
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (cbMultiByte == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cbMultiByte)) return 0;
    out.copy(lpMultiByteStr, out.size());
    return static_cast<int>(out.size());
}

STDAPI_(int)
MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                    LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr))
        return 0;
    const bool utf8 = CodePage == CP_UTF8;
    if (!utf8 && CodePage != CP_ACP && CodePage != CP_OEMCP && CodePage != 1252) return 0;
    int n = cbMultiByte;
    if (n < 0) {
        n = 0;
        while (lpMultiByteStr[n]) ++n;
        ++n;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    std::u16string out;
    out.reserve(static_cast<size_t>(n));
    if (utf8) {
        for (int i = 0; i < n;) {
            char32_t c;
            if (!decodeUtf8(s, n, i, c)) {
                if (dwFlags & MB_ERR_INVALID_CHARS) return 0;
                c = 0xFFFD;
            }
            if (c >= 0x10000) {
                c -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (c >> 10));
                out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            } else {
                out += static_cast<char16_t>(c);
            }
        }
    } else {
        for (int i = 0; i < n; ++i) out += torvane::text::fromWindows1252(s[i]);
    }
    if (cchWideChar == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchWideChar)) return 0;
    out.copy(lpWideCharStr, out.size());
    return static_cast<int>(out.size());
}

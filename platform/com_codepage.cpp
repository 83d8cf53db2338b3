// Conversion between UTF-16 and the byte code pages callers name: CP_ACP is
// Windows-1252 on this system whatever the locale says (the registry keeps
// text in that code page), CP_UTF8 is UTF-8. A character the code page cannot
// hold becomes the default character, '?', as on Windows.
#include <string>

#include "platform/com.h"
#include "text/unicode.h"
#include "text/windows1252.h"

namespace text = torvane::text;

// Returns the number of bytes, or 0 on failure. A negative length means text ending in NUL, which
// is then counted: "ab" gives 3 bytes with -1, but 2 and no terminator with length 2.
STDAPI_(int)
WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                    LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                    LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr))
        return 0;
    const bool utf8 = CodePage == CP_UTF8;
    if (!utf8 && CodePage != CP_ACP && CodePage != CP_OEMCP && CodePage != 1252) return 0;
    // UTF-8 can hold every character, so asking for a default character is refused, as on Windows.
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
    const std::u16string_view wide(lpWideCharStr, static_cast<size_t>(n));
    for (size_t i = 0; i < wide.size();) {
        // decodeUtf16 moves i past what it read, so the loop has no step of its own. A surrogate
        // pair is one character and yields a single default character.
        const char32_t c = text::decodeUtf16(wide, i);
        if (utf8) {
            text::appendUtf8(out, c);
        } else {
            const int b = text::toWindows1252(c);
            if (b < 0) {
                out += defaultChar;
                usedDefault = true;
            } else {
                out += static_cast<char>(b);
            }
        }
    }
    (void)dwFlags;
    // Set before the size checks, so a call that only asks for the size learns of replacements
    // too.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (cbMultiByte == 0) return static_cast<int>(out.size());
    // Nothing is written when the result does not fit, so the buffer never holds a cut-off
    // character.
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
        // The terminator is counted and converted, as in the other direction.
        ++n;
    }
    const std::string_view bytes(lpMultiByteStr, static_cast<size_t>(n));
    std::u16string out;
    if (utf8) {
        const bool strict = dwFlags & MB_ERR_INVALID_CHARS;
        const auto policy = strict ? text::Malformed::reject : text::Malformed::replace;
        // Malformed UTF-8 fails the call only under MB_ERR_INVALID_CHARS; otherwise it is replaced
        // and the conversion goes on.
        if (!text::utf8ToUtf16(bytes, out, policy) && strict) return 0;
    } else {
        out.reserve(bytes.size());
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        for (char b : bytes) out += text::fromWindows1252(static_cast<unsigned char>(b));
    }
    if (cchWideChar == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchWideChar)) return 0;
    out.copy(lpWideCharStr, out.size());
    return static_cast<int>(out.size());
}

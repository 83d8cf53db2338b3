/*
 * Both directions first ask the system for the output size, then convert into a string of exactly
 * that size; a failed size query gives an empty string.
 */
#include "registry/ansi_text.h"

#include <climits>

namespace torvane {

std::string toAnsi(const OLECHAR* text, size_t count) {
    // The conversion takes an int length and treats zero as an error, so both are turned away
    // before the cast.
    if (count == 0 || count > INT_MAX) return {};
    const int length = static_cast<int>(count);
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string bytes(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &bytes[0], needed, nullptr, nullptr);
    return bytes;
}

std::string toAnsi(BSTR text) {
    return toAnsi(text, text ? SysStringLen(text) : 0);
}

std::basic_string<OLECHAR> wideFromAnsi(const char* bytes, size_t count) {
    if (count == 0 || count > INT_MAX) return {};
    const int length = static_cast<int>(count);
    // With an explicit length no terminator is counted, and embedded NULs are kept.
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes, length, nullptr, 0);
    if (needed <= 0) return {};
    std::basic_string<OLECHAR> wide(static_cast<size_t>(needed), OLECHAR(0));
    MultiByteToWideChar(CP_ACP, 0, bytes, length, &wide[0], needed);
    return wide;
}

}  // namespace torvane

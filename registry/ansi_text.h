// Text crossing between the automation interface (wide strings) and the
// registry functions (bytes in the system's ANSI code page).
#pragma once

#include <string>

#include "platform/win32.h"

namespace torvane {

// The bytes of `count` wide characters in the ANSI code page; a character the
// code page cannot hold becomes '?'.
std::string toAnsi(const OLECHAR* text, size_t count);

// The bytes of a BSTR's characters in the ANSI code page; a null BSTR is empty.
std::string toAnsi(BSTR text);

// A new BSTR from bytes in the ANSI code page, one character per byte.
BSTR bstrFromAnsi(const char* bytes, size_t count);

// The wide characters of bytes in the ANSI code page.
std::basic_string<OLECHAR> wideFromAnsi(const char* bytes, size_t count);

}  // namespace torvane

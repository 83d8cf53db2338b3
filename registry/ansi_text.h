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

// The wide characters of bytes in the ANSI code page.
std::basic_string<OLECHAR> wideFromAnsi(const char* bytes, size_t count);

// A string argument as the registry functions take it: the ANSI bytes of a
// BSTR, or no string at all for a null BSTR, which is how automation callers
// hand over a string variable that was never given a value. The two differ
// where it matters: a null subkey name deletes nothing, an empty one names
// the key itself.
class AnsiArgument {
  public:
    explicit AnsiArgument(BSTR text) : null_(text == nullptr), bytes_(toAnsi(text)) {}
    const char* get() const { return null_ ? nullptr : bytes_.c_str(); }

  private:
    bool null_;
    std::string bytes_;
};

}  // namespace torvane

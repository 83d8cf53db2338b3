// Text as the program holds it (UTF-8) against the two forms it has to
// speak: single-byte Windows-1252 codes, which the scrambler works on, and
// UTF-16, the form of automation strings.
#pragma once

#include <string>
#include <string_view>

#include "database/utf_text.h"

namespace torvane {

// One byte per character, each the character's Windows-1252 code. A
// character the code page lacks becomes '?', as the platform's own
// conversion does; `lossless` (when given) tells whether that happened.
// Malformed UTF-8 counts as characters the code page lacks.
std::string utf8ToCp1252(std::string_view utf8, bool* lossless = nullptr);

// Every byte is a character: the five codes Windows-1252 leaves undefined
// map to the control characters of the same number, so nothing is lost.
std::string cp1252ToUtf8(std::string_view codes);

// utf8ToUtf16 and utf16ToUtf8 come from the shared text conversions.

}  // namespace torvane

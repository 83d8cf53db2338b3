// Text comparison as the server's default collation does it: letter case is
// ignored, and so are trailing blanks ('Smith ' equals 'smith'). Text that is
// equal under this rule sorts together; otherwise code points of the case-folded
// text decide. A byte that is not part of a UTF-8 character compares as
// U+FFFD, the character every answer writes for it: text keyed and sorted
// here reads back from a CSV or JSON answer with the same key and order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

inline constexpr const char* kTsqlCollationName = "TSQL";

// Negative, zero or positive, as a < b, a == b, a > b.
int tsqlCompare(std::string_view a, std::string_view b);

std::string_view trimTrailingBlanks(std::string_view text);

// Appends to `key` the bytes of `text` with trailing blanks dropped and every
// character case-folded (UTF-8; a byte outside a character as U+FFFD): keys
// compared byte by byte, a key that begins a longer one first, order as
// tsqlCompare orders their texts, and are equal exactly when it finds them
// equal. For text compared many times: its key is made once.
void appendTsqlKey(std::string& key, std::string_view text);

// The first eight bytes of the text's key as a number, zero bytes after a
// shorter key: a smaller number is a text tsqlCompare orders first, equal
// texts have equal numbers, and only equal numbers need the texts compared.
uint64_t tsqlKeyPrefix(std::string_view text);

}  // namespace torvane

// Texts written into the answers of torvane-access and the review as each
// form needs them. Each is UTF-8 whatever it is given: a byte of a sequence
// that is not UTF-8 becomes U+FFFD (text/unicode.h, wellFormedUtf8).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace torvane {

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);
// The same, appended to `line`: a long answer builds its rows in one buffer.
void appendCsvField(std::string& line, std::string_view text);
// Fields joined by commas and ended by CR LF.
std::string csvRecord(std::initializer_list<std::string_view> fields);
// A JSON string with its quotes.
std::string jsonString(std::string_view text);
// The same, appended to `out`.
void appendJsonString(std::string& out, std::string_view text);
// Text for HTML content and attribute values: & < > " ' escaped.
std::string htmlText(std::string_view text);

}  // namespace torvane

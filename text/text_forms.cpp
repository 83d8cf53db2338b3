#include "text/text_forms.h"

#include <algorithm>
#include <cstdio>

#include "text/unicode.h"

namespace torvane {

namespace {

// Bytes that are not UTF-8 as U+FFFD, in `spare` when there are any: the
// text itself, untouched and uncopied, when it is UTF-8 (nearly always).
std::string_view wellFormed(std::string_view text, std::string& spare) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || text::isWellFormedUtf8(text)) return text;
    spare = text::wellFormedUtf8(text);
    return spare;
}

}  // namespace

void appendCsvField(std::string& line, std::string_view raw) {
    // One pass over the bytes, without branches: most fields need no quotes
    // and hold nothing but ASCII.
    bool special = false, high = false;
    for (const char c : raw) {
        high |= static_cast<unsigned char>(c) >= 0x80;
        special |= c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    std::string spare;
    std::string_view text = raw;
    if (high && !text::isWellFormedUtf8(raw)) {
        spare = text::wellFormedUtf8(raw);
        text = spare;
    }
    if (!special) {
        line += text;
        return;
    }
    line += '"';
    for (const char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

std::string csvField(std::string_view text) {
    std::string field;
    appendCsvField(field, text);
    return field;
}

std::string csvRecord(std::initializer_list<std::string_view> fields) {
    std::string line;
    bool first = true;
    for (const auto field : fields) {
        if (!first) line += ',';
        line += csvField(field);
        first = false;
    }
    return line + "\r\n";
}

std::string jsonString(std::string_view raw) {
    std::string spare;
    const std::string_view text = wellFormed(raw, spare);
    std::string q = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                q += "\\\"";
                break;
            case '\\':
                q += "\\\\";
                break;
            case '\n':
                q += "\\n";
                break;
            case '\r':
                q += "\\r";
                break;
            case '\t':
                q += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                    q += buf;
                } else {
                    q += c;
                }
        }
    }
    return q + "\"";
}

std::string htmlText(std::string_view raw) {
    std::string spare;
    const std::string_view text = wellFormed(raw, spare);
    std::string q;
    q.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                q += "&amp;";
                break;
            case '<':
                q += "&lt;";
                break;
            case '>':
                q += "&gt;";
                break;
            case '"':
                q += "&quot;";
                break;
            case '\'':
                q += "&#39;";
                break;
            default:
                // Characters HTML cannot hold stand as the replacement character.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    q += "&#xFFFD;";
                } else {
                    q += c;
                }
        }
    }
    return q;
}

}  // namespace torvane

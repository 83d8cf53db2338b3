#include "text/text_forms.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Not zero exactly when one of the word's eight bytes is `c`.
constexpr uint64_t hasByte(uint64_t word, unsigned char c) {
    const uint64_t v = word ^ (kEveryByte * c);
    return (v - kEveryByte) & ~v & kHighBits;
}

// Whether the text holds a byte that CSV quotes, and one outside ASCII.
void scanCsvField(std::string_view raw, bool& special, bool& high) {
    // Eight bytes at a time: a walk over every user's routes writes millions
    // of fields, most of them needing no quotes and holding only ASCII.
    uint64_t specials = 0, bits = 0;
    size_t i = 0;
    for (; i + 8 <= raw.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, raw.data() + i, 8);
        bits |= word;
        specials |=
            hasByte(word, ',') | hasByte(word, '"') | hasByte(word, '\r') | hasByte(word, '\n');
    }
    special = specials != 0;
    high = (bits & kHighBits) != 0;
    for (; i < raw.size(); ++i) {
        const char c = raw[i];
        high |= static_cast<unsigned char>(c) >= 0x80;
        special |= c == ',' || c == '"' || c == '\r' || c == '\n';
    }
}

}  // namespace

void appendCsvField(std::string& line, std::string_view raw) {
    bool special = false, high = false;
    scanCsvField(raw, special, high);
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

void appendJsonString(std::string& q, std::string_view raw) {
    std::string spare;
    const std::string_view text = wellFormed(raw, spare);
    q += '"';
    // Runs of bytes that need no escape are appended whole.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') continue;
        q.append(text.data() + plain, i - plain);
        plain = i + 1;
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
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                q += buf;
            }
        }
    }
    q.append(text.data() + plain, text.size() - plain);
    q += '"';
}

std::string jsonString(std::string_view raw) {
    std::string q;
    appendJsonString(q, raw);
    return q;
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

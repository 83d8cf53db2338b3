/*
 * Turns a tree of registry keys into REGEDIT4 text and back. Writing goes depth first: a key's
 * full path, its values, then its children, with one path buffer that grows and shrinks along the
 * way. Reading goes line by line: a section line finds or makes the key that the following value
 * lines fill. Data that quoted text could not carry is written as hex bytes, so it can be read
 * back unchanged. An error at any point drops the whole tree and reports the line reached.
 */
#include "platform/reg_text.h"

#include <cstdint>
#include <vector>

#include "text/windows1252.h"

namespace torvane::reg {

namespace {

// The file holds names and text as UTF-8, the store as Windows-1252 bytes.
// Refuses text that is not UTF-8 or holds a letter without a Windows-1252
// byte: neither would come back as it was written.
bool utf8ToAnsi(std::string_view utf8, std::string& ansi) {
    ansi.clear();
    return text::utf8ToWindows1252(utf8, ansi, text::Malformed::reject);
}

bool isTextByte(unsigned char b) {
    // A line break or NUL inside quotes would not survive a format that is read line by line.
    if (b < 0x20 || b == 0x7F) return false;
    // The undefined five would come out as invisible control characters.
    return b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D;
}

void appendQuoted(std::string& out, std::string_view ansi) {
    out += '"';
    std::string utf8;
    text::appendWindows1252AsUtf8(utf8, ansi);
    // Escaping byte by byte works on UTF-8, because the bytes of a multi-byte letter are all 0x80
    // or above and cannot be mistaken for a backslash or quote.
    for (char c : utf8) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

constexpr char kHexDigits[] = "0123456789abcdef";

// column is the width the line already has. Each byte with its comma takes 3 columns and a line is
// broken once 76 is reached: a continuation line starts at 2 and breaks after 25 bytes, at 77,
// with the backslash as its 78th character.
void appendHexBytes(std::string& out, std::string_view data, std::size_t column) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
        column += 2;
        // The last byte gets neither comma nor break, since hexBytes would take a trailing comma
        // for a missing byte.
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
            if (column >= 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

void appendValue(std::string& out, const Value& value) {
    const std::size_t lineStart = out.size();
    // The empty name is the key's default value, which the format writes as @.
    if (value.name.empty()) {
        out += '@';
    } else {
        appendQuoted(out, value.name);
    }
    out += '=';
    const std::string_view data = value.data;
    // The terminator is left out here and added again by Reader::value. Kind 1 data without one,
    // or with unprintable bytes, falls through to hex(1).
    if (value.kind == 1 && isTextData(data)) {
        appendQuoted(out, data.substr(0, data.size() - 1));
    } else if (value.kind == 4 && data.size() == 4) {
        uint32_t n = 0;
        // The store keeps the lowest byte first, so reading starts at the top: 01 00 00 00 gives 1
        // and is written as dword:00000001. Kind 4 data of another length goes out as hex(4).
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(data[i]);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(n >> shift) & 0xF];
    } else {
        if (value.kind == 3) {
            out += "hex:";
        } else {
            out += "hex(";
            std::string kind;
            uint32_t k = value.kind;
            // Digits come out lowest first and are put in front, so 16 becomes "10". The loop runs
            // at least once so that kind 0 is written as "0".
            do {
                kind.insert(kind.begin(), kHexDigits[k & 0xF]);
                k >>= 4;
            } while (k != 0);
            out += kind;
            out += "):";
        }
        appendHexBytes(out, data, out.size() - lineStart);
    }
    out += '\n';
}

void appendKey(std::string& out, const Key& key, std::string& path) {
    out += '[';
    text::appendWindows1252AsUtf8(out, path);
    out += "]\n";
    // The heading is written even when no values follow, so an empty key survives the round trip.
    for (const Value& value : key.values()) appendValue(out, value);
    out += '\n';
    for (const auto& [folded, child] : key.children()) {
        const std::size_t length = path.size();
        path += '\\';
        path += child->name();
        appendKey(out, *child, path);
        // Restores the caller's path before the next sibling is appended.
        path.resize(length);
    }
}

// ------------------------------------------------------------------ reading

class Reader {
  public:
    // Both views must outlive the reader. The parsing helpers leave their complaint in message_
    // and return false or null; read then turns it into the final error with the line number.
    Reader(std::string_view text, std::string_view hiveName) : text_(text), hive_(hiveName) {}

    std::unique_ptr<Key> read(std::string* error) {
        auto root = std::make_unique<Key>();
        // Skips a UTF-8 byte order mark, which would otherwise make the first line differ from
        // REGEDIT4.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        bool header = false;
        Key* current = nullptr;
        while (nextLine()) {
            std::string_view line = trimLeft(line_);
            // Blank and comment lines are allowed even before the REGEDIT4 line. A semicolon
            // starts a comment only at the beginning of a line.
            if (line.empty() || line.front() == ';') continue;
            if (!header) {
                if (trimRight(line) != "REGEDIT4")
                    return fail(error, "the first line is not REGEDIT4");
                header = true;
                continue;
            }
            if (line.front() == '[') {
                current = section(line, *root);
                if (!current) return fail(error, message_);
            } else if (line.front() == '@' || line.front() == '"') {
                if (!current) return fail(error, "a value comes before the first [key]");
                // A byte list may pull in further lines, so an error can carry the number of a
                // continuation line. line stays valid meanwhile, because it points into text_ and
                // not into line_.
                if (!value(line, *current)) return fail(error, message_);
            } else {
                return fail(error, "a line that is neither [key] nor a value");
            }
        }
        if (!header) return fail(error, "the file has no REGEDIT4 line");
        return root;
    }

  private:
    std::unique_ptr<Key> fail(std::string* error, const std::string& what) {
        if (error) *error = "line " + std::to_string(lineNumber_) + ": " + what;
        return nullptr;
    }

    bool nextLine() {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line_ = text_.substr(pos_, end - pos_);
        if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        // Without a final line break this lands one past the end, which the first test of the next
        // call covers.
        pos_ = end + 1;
        ++lineNumber_;
        return true;
    }

    static std::string_view trimLeft(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        return s;
    }
    static std::string_view trimRight(std::string_view s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    bool error(const char* what) {
        message_ = what;
        return false;
    }

    Key* section(std::string_view line, Key& root) {
        // The last ] closes the heading, so a key name may contain one itself. Nothing but blanks
        // may follow it.
        const std::size_t close = line.rfind(']');
        if (close == std::string_view::npos || !trimLeft(line.substr(close + 1)).empty()) {
            error("a [key] line without its closing ]");
            return nullptr;
        }
        std::string path;
        if (!utf8ToAnsi(line.substr(1, close - 1), path)) {
            error("a key path that is not UTF-8 text of Windows-1252 letters");
            return nullptr;
        }
        std::size_t start = 0;
        std::size_t level = 0;
        Key* key = &root;
        while (true) {
            const std::size_t end = path.find('\\', start);
            const std::string_view name =
                std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
            // Level 0 is the hive name, which stands for root and creates no key: for hive H, the
            // path H\a\b creates a in root and then b in a.
            if (level == 0) {
                if (!sameName(name, hive_)) {
                    error("a key outside this file's hive");
                    return nullptr;
                }
            } else {
                // Checked before the key is created, which also bounds how deep appendKey has to
                // recurse.
                if (!isValidKeyName(name) || level > kMaxKeyDepth) {
                    error("a key path with an empty, too long or unprintable level");
                    return nullptr;
                }
                key = &key->childOrCreate(name);
            }
            if (end == std::string::npos) break;
            start = end + 1;
            ++level;
        }
        return key;
    }

    // A quoted string at the start of s; s is left after its closing quote.
    bool quoted(std::string_view& s, std::string& ansi) {
        std::string text;
        // Callers have already seen the opening quote, so the scan starts behind it.
        std::size_t i = 1;
        for (; i < s.size() && s[i] != '"'; ++i) {
            if (s[i] == '\\') {
                if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                    return error("a backslash in quotes that is not \\\\ or \\\"");
                }
                // Steps over the backslash, so an escaped quote is taken as text and does not end
                // the loop.
                ++i;
            }
            text += s[i];
        }
        if (i >= s.size()) return error("quoted text without its closing quote");
        s.remove_prefix(i + 1);
        if (!utf8ToAnsi(text, ansi)) {
            return error("quoted text that is not UTF-8 text of Windows-1252 letters");
        }
        return true;
    }

    static bool startsWithNoCase(std::string_view s, std::string_view prefix) {
        return s.size() >= prefix.size() && sameName(s.substr(0, prefix.size()), prefix);
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // A number of 1 to 8 hex digits, the whole of s.
    static bool hexNumber(std::string_view s, uint32_t& n) {
        // Eight digits fill exactly 32 bits, so the shifts below lose nothing.
        if (s.empty() || s.size() > 8) return false;
        n = 0;
        for (char c : s) {
            const int d = hexDigit(c);
            if (d < 0) return false;
            n = (n << 4) | static_cast<uint32_t>(d);
        }
        return true;
    }

    bool hexBytes(std::string_view s, std::string& data) {
        std::string list;
        while (true) {
            // Continued lines are joined first and split into bytes afterwards. Blanks after the
            // backslash and the indent of the next line are dropped, so "01,02,\" followed by "
            // 03" becomes "01,02,03".
            s = trimRight(s);
            if (!s.empty() && s.back() == '\\') {
                list += s.substr(0, s.size() - 1);
                if (!nextLine()) return error("a byte list continued past the end of the file");
                s = trimLeft(line_);
                continue;
            }
            list += s;
            break;
        }
        std::string_view rest = list;
        // An empty list is valid and means data of length zero, as appendValue writes it.
        if (trimLeft(rest).empty()) return true;
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string_view item = trimRight(trimLeft(rest.substr(0, comma)));
            uint32_t b = 0;
            // One digit is enough for a byte, so "1" is 0x01. A doubled or trailing comma leaves
            // an empty item, which hexNumber refuses.
            if (item.size() > 2 || !hexNumber(item, b))
                return error("a byte that is not two hex digits");
            // Tested before the byte is added, so a value of exactly kMaxValueSize bytes still
            // passes.
            if (data.size() >= kMaxValueSize) return error("a value larger than the store takes");
            data += static_cast<char>(b);
            if (comma == std::string_view::npos) return true;
            rest.remove_prefix(comma + 1);
        }
    }

    bool value(std::string_view s, Key& key) {
        std::string name;
        if (s.front() == '@') {
            s.remove_prefix(1);
        } else if (!quoted(s, name)) {
            return false;
        }
        if (!isValidValueName(name)) return error("a value name too long or unprintable");
        s = trimLeft(s);
        if (s.empty() || s.front() != '=') return error("a value name without = after it");
        s = trimLeft(s.substr(1));
        uint32_t kind = 0;
        std::string data;
        if (!s.empty() && s.front() == '"') {
            if (!quoted(s, data)) return false;
            if (!trimLeft(s).empty()) return error("text after the closing quote");
            // The terminator takes one byte of the limit, so the text itself can have at most
            // kMaxValueSize - 1.
            if (data.size() >= kMaxValueSize) return error("a value larger than the store takes");
            data += '\0';
            kind = 1;
        } else if (startsWithNoCase(s, "dword:")) {
            uint32_t n = 0;
            if (!hexNumber(trimRight(s.substr(6)), n))
                return error("a dword that is not 1 to 8 hex digits");
            // Lowest byte first, the reverse of appendValue: dword:1 gives 01 00 00 00.
            for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
            kind = 4;
        } else if (startsWithNoCase(s, "hex:")) {
            kind = 3;
            if (!hexBytes(s.substr(4), data)) return false;
        } else if (startsWithNoCase(s, "hex(")) {
            // s begins with the four characters "hex(", so the match cannot lie before index 4 and
            // close - 4 does not wrap. In "hex(2):00" close is 5 and the kind is "2".
            const std::size_t close = s.find("):");
            if (close == std::string_view::npos || !hexNumber(s.substr(4, close - 4), kind)) {
                return error("a hex(kind) whose kind is not 1 to 8 hex digits");
            }
            if (!hexBytes(s.substr(close + 2), data)) return false;
        } else {
            return error("data that is neither \"text\", dword: nor hex:");
        }
        // Reached once the whole line has parsed, so a faulty value does not get into the key.
        key.setValue(name, kind, std::move(data));
        return true;
    }

    std::string_view text_;
    std::string_view hive_;
    std::size_t pos_ = 0;
    std::string_view line_;
    // Counts every line taken from the text, blank, comment and continuation lines included, so
    // the first is 1.
    int lineNumber_ = 0;
    std::string message_;
};

}  // namespace

bool isTextData(std::string_view data) {
    if (data.empty() || data.back() != '\0') return false;
    // With the terminator gone, a NUL further inside fails isTextByte. Data that is just the
    // terminator counts as text and is written as "".
    data.remove_suffix(1);
    for (char c : data) {
        if (!isTextByte(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string writeHiveText(const Key& root, std::string_view hiveName) {
    std::string out = "REGEDIT4\n\n";
    std::string path(hiveName);
    appendKey(out, root, path);
    return out;
}

std::unique_ptr<Key> readHiveText(std::string_view text, std::string_view hiveName,
                                  std::string* error) {
    return Reader(text, hiveName).read(error);
}

}  // namespace torvane::reg

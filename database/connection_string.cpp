/*
 * Writes and reads provider connection strings. The parser goes through the text once, with i at
 * the start of the next piece on each turn: it takes a key up to '=', then a quoted or bare value,
 * then moves past the ';'. Repeated keys all stay in the result, and connectionValue gives the
 * first of them.
 */
#include "database/connection_string.h"

#include <algorithm>
#include <cctype>

#include "text/case_fold.h"

namespace torvane {

namespace {

bool needsQuotes(std::string_view v) {
    // front() and back() need at least one character, so an empty value must return before they
    // are called.
    if (v.empty()) return false;
    if (v.front() == ' ' || v.back() == ' ' || v.front() == '\t' || v.back() == '\t') return true;
    return v.find_first_of(";=\"'{}") != std::string_view::npos;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string quoteConnectionValue(std::string_view value) {
    if (!needsQuotes(value)) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        // The value a"b;c is written as "a""b;c", which parseConnectionString reads back as a"b;c.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::vector<std::pair<std::string, std::string>> parseConnectionString(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t i = 0;
    while (i < text.size()) {
        size_t eq = text.find('=', i);
        size_t semi = text.find(';', i);
        // In "junk;A=1" the ';' at 4 comes before the '=' at 6, so i moves to 5 and the next turn
        // reads A.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // A piece without '=' carries no setting; skip it.
            if (semi == std::string_view::npos) break;
            i = semi + 1;
            continue;
        }
        std::string key(trimBlanks(text.substr(i, eq - i)));
        i = eq + 1;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::string value;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            char q = text[i++];
            while (i < text.size()) {
                if (text[i] == q) {
                    // A doubled quote adds one and reading goes on: 'it''s' gives it's. A single
                    // one closes the value; if none does, the value runs to the end of the text.
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Whatever stands between the closing quote and the next ';' is dropped.
            size_t next = text.find(';', i);
            i = next == std::string_view::npos ? text.size() : next + 1;
        } else {
            size_t end = text.find(';', i);
            if (end == std::string_view::npos) end = text.size();
            // Unquoted values are taken as they stand, inner blanks kept.
            value = std::string(text.substr(i, end - i));
            // For the last piece this is one past the end, which the loop condition takes as
            // finished.
            i = end + 1;
        }
        if (!key.empty()) pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

std::string connectionValue(const std::vector<std::pair<std::string, std::string>>& pairs,
                            std::string_view key) {
    for (const auto& [k, v] : pairs)
        if (text::equalsNoCase(k, key)) return v;
    return {};
}

}  // namespace torvane

/*
 * Decides a LIKE test in two stages: the pattern is compiled into a list of elements, then the
 * value is walked against that list. Both sides pass through the same folding decoder first, so
 * matching works on folded code points, not bytes. The value is tried as written and, if that
 * fails, again without its trailing blanks.
 */
#include "database/tsql_like.h"

#include <vector>

#include "database/tsql_collation.h"
#include "text/case_fold.h"
#include "text/unicode.h"

namespace torvane {

namespace {

// One pattern element: a literal, any-one, any-run, or a bracket class.
struct Element {
    enum Kind { Literal, One, Run, Class } kind = Literal;
    char32_t literal = 0;
    bool negated = false;
    // Inclusive bounds, already folded; a single character is a pair with equal ends.
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool matches(char32_t c) const {
        switch (kind) {
            case Literal:
                return c == literal;
            case One:
                return true;
            case Class: {
                bool in = false;
                for (auto [lo, hi] : ranges)
                    if (c >= lo && c <= hi) in = true;
                return in != negated;
            }
            case Run:
                return false;
        }
        return false;
    }
};

std::vector<char32_t> foldedCodePoints(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size())
        // Malformed bytes as the collation takes them, so that = and LIKE agree.
        out.push_back(text::foldCase(text::decodeUtf8(text, pos, text::Malformed::replace)));
    return out;
}

std::vector<Element> compile(std::string_view pattern, std::optional<char32_t> escape) {
    std::vector<char32_t> p = foldedCodePoints(pattern);
    // The pattern is already folded, so an unfolded upper-case escape would never be found in it.
    if (escape) escape = text::foldCase(*escape);
    std::vector<Element> out;
    for (size_t i = 0; i < p.size(); ++i) {
        Element e;
        char32_t c = p[i];
        // Tested before the wildcards, so with escape '!' the pattern "!%" gives a literal '%'. An
        // escape in last place has nothing to escape and falls through to the branches below.
        if (escape && c == *escape && i + 1 < p.size()) {
            e.literal = p[++i];
        } else if (c == '%') {
            if (!out.empty() && out.back().kind == Element::Run) continue;
            e.kind = Element::Run;
        } else if (c == '_') {
            e.kind = Element::One;
        } else if (c == '[') {
            size_t j = i + 1;
            Element cls;
            cls.kind = Element::Class;
            if (j < p.size() && p[j] == '^') {
                cls.negated = true;
                ++j;
            }
            bool closed = false;
            bool first = true;
            while (j < p.size()) {
                // A ']' in first place, also after '^', is a member: "[]a]" matches ']' or 'a'.
                if (p[j] == ']' && !first) {
                    closed = true;
                    break;
                }
                char32_t lo = p[j];
                if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                    cls.ranges.emplace_back(lo, p[j + 2]);
                    j += 3;
                } else {
                    cls.ranges.emplace_back(lo, lo);
                    ++j;
                }
                first = false;
            }
            if (closed) {
                e = std::move(cls);
                i = j;
            } else {
                // Only the '[' is consumed, so the rest is parsed afresh: "[a%" becomes '[', 'a'
                // and a run.
                e.literal = '[';
            }
        } else {
            e.literal = c;
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool matchElements(const std::vector<char32_t>& s, const std::vector<Element>& p) {
    size_t si = 0, pi = 0;
    size_t starP = SIZE_MAX, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi].kind == Element::Run) {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && p[pi].matches(s[si])) {
            ++si;
            ++pi;
        } else if (starP != SIZE_MAX) {
            // Retry from the latest run, letting it take one more character. For "aab" against
            // "%ab", 'b' fails at index 1, so the run takes the first 'a' and "ab" then matches.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == Element::Run) ++pi;
    return pi == p.size();
}

}  // namespace

bool tsqlLike(std::string_view value, std::string_view pattern, std::optional<char32_t> escape) {
    std::vector<Element> p = compile(pattern, escape);
    if (matchElements(foldedCodePoints(value), p)) return true;
    std::string_view trimmed = trimTrailingBlanks(value);
    // Equal sizes mean nothing was trimmed, so a second match would only repeat the first.
    return trimmed.size() != value.size() && matchElements(foldedCodePoints(trimmed), p);
}

}  // namespace torvane

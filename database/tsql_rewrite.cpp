/*
 * Both rewrites work on the tokens of the statement and splice text in at token offsets, so what
 * they do not touch, comments and spacing included, is copied from the source unchanged. The
 * aggregate rewrite takes two passes: placeTokens first gives every token its query scope and
 * clause while collecting each scope's aliases, and only then are aggregate calls tested against
 * the scopes around them. The passes must stay apart because a SELECT list can use an alias that
 * its FROM names later. The literal rewrite needs no scopes and looks only at neighbouring tokens.
 */
#include "database/tsql_rewrite.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "database/tsql_collation.h"
#include "database/tsql_tokenizer.h"

namespace torvane {

namespace {

// None holds until the first SELECT; Other covers everything from GROUP, ORDER, HAVING or a set
// operator on, so that tokens there count as neither FROM nor WHERE.
enum class Clause { None, Select, From, Where, Other };

// Scopes refer to each other by index into one vector, which stays valid while that vector grows;
// a parent of -1 marks an outermost query.
struct Scope {
    int parent = -1;
    std::set<std::string> names;  // aliases and table names usable as qualifiers, lower case
};

// One frame stands for each open parenthesis, plus a bottom one for the statement itself. A frame
// that owns no scope (a function call, an IN list, plain grouping) only passes on the scope and
// clause around it.
struct Frame {
    bool ownsScope = false;  // the top level or a "(select ...)"
    int scope = -1;
    // Held from the opening parenthesis until the SELECT behind it creates the scope that needs it
    // as parent.
    int parentScope = -1;
    Clause clause = Clause::None;
    bool expectTable = false;
    // True just after a table or derived table, when the next token decides whether there is an
    // alias.
    bool expectAlias = false;
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Keeps the word after a table from being taken for its alias, as "where" in "from plugin where".
// Only bare words count, so a bracketed [order] can still be an alias.
bool isReserved(const SqlToken& t) {
    static const std::set<std::string> kWords = {
        "inner", "left",    "right",  "full",  "outer",  "cross",  "join",      "on",
        "where", "group",   "order",  "union", "having", "except", "intersect", "as",
        "with",  "select",  "from",   "and",   "or",     "not",    "is",        "null",
        "in",    "like",    "case",   "when",  "then",   "else",   "end",       "distinct",
        "all",   "between", "exists", "by",    "asc",    "desc",   "top"};
    return t.kind == SqlToken::Word && kWords.count(lower(std::string(t.text))) > 0;
}

bool isAggregate(const SqlToken& t) {
    static const std::set<std::string> kAggregates = {"min",   "max",       "sum",   "avg",
                                                      "count", "count_big", "stdev", "var"};
    return t.kind == SqlToken::Word && kAggregates.count(lower(std::string(t.text))) > 0;
}

struct TokenPlace {
    int scope = -1;
    Clause clause = Clause::None;
};

// Returns one place per token, index for index, and fills `scopes` in the order the SELECTs
// appear. Tokens before the first SELECT keep scope -1.
std::vector<TokenPlace> placeTokens(const std::vector<SqlToken>& tokens,
                                    std::vector<Scope>& scopes) {
    std::vector<TokenPlace> places(tokens.size());
    std::vector<Frame> stack(1);
    stack[0].ownsScope = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        Frame& f = stack.back();
        places[i] = {f.scope, f.clause};
        if (t.isSymbol("(")) {
            bool sub = i + 1 < tokens.size() && tokens[i + 1].isWord("select");
            Frame inner;
            inner.ownsScope = sub;
            if (sub) {
                inner.parentScope = f.scope;
            } else {
                inner.scope = f.scope;
                inner.clause = f.clause;
            }
            // push_back may move the frames, so `f` must not be used after this.
            stack.push_back(inner);
            continue;
        }
        if (t.isSymbol(")")) {
            // A surplus ")" leaves the bottom frame in place, so the stack is never empty.
            if (stack.size() > 1) stack.pop_back();
            Frame& outer = stack.back();
            if (outer.expectTable) {  // a derived table just ended; its alias may follow
                outer.expectTable = false;
                outer.expectAlias = true;
            }
            continue;
        }
        // Inside a call or a list nothing may change the clause, or the comma in "f(a, b)" would
        // announce another table.
        if (!f.ownsScope) continue;
        if (t.isWord("select")) {
            // Every SELECT opens a fresh scope, also the second one of a UNION in the same frame:
            // it shares the parent but not the aliases of the first.
            Scope s;
            s.parent = f.parentScope;
            scopes.push_back(s);
            f.scope = static_cast<int>(scopes.size()) - 1;
            f.clause = Clause::Select;
            f.expectTable = f.expectAlias = false;
            places[i] = {f.scope, f.clause};
            continue;
        }
        if (f.scope < 0) continue;
        Scope& scope = scopes[static_cast<size_t>(f.scope)];
        if (t.isWord("from") || t.isWord("join")) {
            f.clause = Clause::From;
            f.expectTable = true;
            f.expectAlias = false;
            continue;
        }
        if (t.isWord("where")) {
            f.clause = Clause::Where;
            f.expectTable = f.expectAlias = false;
            continue;
        }
        if (t.isWord("group") || t.isWord("order") || t.isWord("having") || t.isWord("union") ||
            t.isWord("except") || t.isWord("intersect")) {
            f.clause = Clause::Other;
            f.expectTable = f.expectAlias = false;
            continue;
        }
        if (f.clause != Clause::From) continue;
        if (t.isSymbol(",")) {
            f.expectTable = true;
            f.expectAlias = false;
            continue;
        }
        if (f.expectTable && t.isName()) {
            // A dotted name: the last part is what qualifies columns.
            size_t j = i;
            while (j + 2 < tokens.size() && tokens[j + 1].isSymbol(".") && tokens[j + 2].isName())
                j += 2;
            // For "sysdba.plugin p" this records "plugin", and the alias step below adds "p".
            scope.names.insert(lower(tokens[j].name()));
            // The jump to `j` skips these tokens in the main loop, so their places are set here.
            for (size_t k = i + 1; k <= j; ++k) places[k] = {f.scope, f.clause};
            i = j;
            f.expectTable = false;
            f.expectAlias = true;
            continue;
        }
        if (f.expectAlias) {
            // AS leaves expectAlias set, so the name after it is still taken.
            if (t.isWord("as")) continue;
            if (t.isName() && !isReserved(t)) scope.names.insert(lower(t.name()));
            f.expectAlias = false;
        }
    }
    return places;
}

// Walks from the scope outward to the top; a scope of -1 finds nothing.
bool inScopeOrAncestors(const std::vector<Scope>& scopes, int scope, const std::string& name) {
    for (int s = scope; s >= 0; s = scopes[static_cast<size_t>(s)].parent)
        if (scopes[static_cast<size_t>(s)].names.count(name)) return true;
    return false;
}

// True when the call's arguments (tokens open+1 .. close-1) name only columns
// qualified by aliases of scopes enclosing `scope`, and at least one such column.
bool refersOnlyToOuterAliases(const std::vector<SqlToken>& tokens, size_t open, size_t close,
                              const std::vector<Scope>& scopes, int scope) {
    int outerRefs = 0;
    for (size_t k = open + 1; k < close; ++k) {
        const SqlToken& t = tokens[k];
        // A nested query has a scope of its own, which this flat scan could not tell apart.
        if (t.isWord("select")) return false;
        if (!t.isName()) continue;
        bool qualifier = k + 1 < close && tokens[k + 1].isSymbol(".");
        bool qualified = k > open + 1 && tokens[k - 1].isSymbol(".");
        if (qualifier) {
            std::string q = lower(t.name());
            // The inner query is asked first because its alias hides an equal one further out.
            if (scopes[static_cast<size_t>(scope)].names.count(q)) return false;
            if (!inScopeOrAncestors(scopes, scopes[static_cast<size_t>(scope)].parent, q))
                return false;
            ++outerRefs;
            continue;
        }
        if (qualified) continue;
        if (k + 1 < close && tokens[k + 1].isSymbol("(")) continue;  // a function
        if (isReserved(t)) continue;
        return false;  // an unqualified column could belong to either query
    }
    // Without a reference there is nothing to take from the outer group: count(*) yields 0 and
    // stays as it is.
    return outerRefs > 0;
}

// A string literal closed by its quote; an unclosed one is left for SQLite
// to refuse as written.
bool isClosedString(const SqlToken& t) {
    // The size test keeps a lone quote from serving as both opening and closing one: there `quote`
    // is 0 and the size 1, less than 2.
    const size_t quote = t.text.find('\'');
    return t.kind == SqlToken::String && quote != std::string_view::npos &&
           t.text.size() >= quote + 2 && t.text.back() == '\'';
}

}  // namespace

std::string collateTextLiterals(std::string_view sql) {
    const std::vector<SqlToken> tokens = tokenizeSql(sql);
    std::string out;
    // Everything before `pos` has been copied or deliberately dropped.
    size_t pos = 0;
    bool pragma = false, statementStart = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (t.isSymbol(";")) {
            statementStart = true;
            continue;
        }
        // A pragma's arguments are names and values, not expressions.
        if (statementStart) pragma = t.isWord("pragma");
        statementStart = false;
        if (pragma || !isClosedString(t)) continue;
        // X'..' is a blob.
        if (i > 0 && tokens[i - 1].isWord("x") &&
            tokens[i - 1].offset + tokens[i - 1].text.size() == t.offset)
            continue;
        // SQLite has no N prefix: all its text is Unicode.
        out.append(sql.substr(pos, t.offset - pos));
        // Skips the N: for N'a' at offset 4 the quote is found at 1, so copying resumes at 5. This
        // comes before the checks below, so a name such as AS N'x' loses its prefix too.
        pos = t.offset + t.text.find('\'');
        // A name written as a string (an alias, a collation), or a literal
        // that already names its collation.
        if (i > 0 && (tokens[i - 1].isWord("as") || tokens[i - 1].isWord("collate"))) continue;
        if (i + 1 < tokens.size() && tokens[i + 1].isWord("collate")) continue;
        const size_t end = t.offset + t.text.size();
        out.append(sql.substr(pos, end - pos));
        out += " COLLATE ";
        out += kTsqlCollationName;
        pos = end;
    }
    if (pos == 0) return std::string(sql);
    out.append(sql.substr(pos));
    return out;
}

std::string wrapOuterAggregates(std::string_view sql) {
    std::vector<SqlToken> tokens = tokenizeSql(sql);
    std::vector<Scope> scopes;
    std::vector<TokenPlace> places = placeTokens(tokens, scopes);

    // Ordered by offset, so the copy loop below can walk the source once from front to back.
    std::map<size_t, std::string> inserts;  // offset -> text put in front of it
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const TokenPlace& place = places[i];
        if (place.clause != Clause::Where || place.scope < 0) continue;
        // A top-level query has no enclosing group to aggregate over.
        if (scopes[static_cast<size_t>(place.scope)].parent < 0) continue;
        if (!isAggregate(tokens[i]) || !tokens[i + 1].isSymbol("(")) continue;
        if (i > 0 && tokens[i - 1].isSymbol(".")) continue;
        // The first pass meets the opening parenthesis and makes the depth 1; the loop stops on
        // its match, so nested calls in the arguments are stepped over.
        size_t depth = 0, close = i + 1;
        for (; close < tokens.size(); ++close) {
            if (tokens[close].isSymbol("(")) ++depth;
            if (tokens[close].isSymbol(")") && --depth == 0) break;
        }
        if (close >= tokens.size()) continue;
        if (!refersOnlyToOuterAliases(tokens, i + 1, close, scopes, place.scope)) continue;
        inserts[tokens[i].offset] += "(select ";
        size_t after = tokens[close].offset + 1;
        // The ")" goes in front of any text at this offset, so it closes before another wrapper
        // opens at the same spot.
        inserts[after] = ")" + inserts[after];
        // Resuming after the call keeps an aggregate among its arguments from being wrapped as
        // well.
        i = close;
    }
    if (inserts.empty()) return std::string(sql);
    std::string out;
    out.reserve(sql.size() + inserts.size() * 8);
    size_t pos = 0;
    for (const auto& [offset, text] : inserts) {
        out.append(sql.substr(pos, offset - pos));
        out += text;
        pos = offset;
    }
    out.append(sql.substr(pos));
    return out;
}

}  // namespace torvane

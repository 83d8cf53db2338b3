// Rewrites of T-SQL that SQLite does not take as written but can run with the
// same meaning.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// The server lets a subquery's WHERE use an aggregate of the enclosing query's
// columns ("where p2.pluginid = min(p.pluginid)" inside a grouped query), the
// aggregate being taken over the outer group. SQLite rejects that form but
// accepts the same aggregate as a scalar subquery, "(select min(p.pluginid))",
// which it evaluates per outer group. Every aggregate call in a subquery's WHERE
// whose arguments name only columns qualified by aliases of enclosing queries
// is wrapped so; everything else is left exactly as written.
std::string wrapOuterAggregates(std::string_view sql);

// The server compares text under its rules (letter case and trailing blanks
// ignored) wherever it stands: against a column, another literal, in IN,
// BETWEEN and CASE, or through a derived table's column; SQLite compares
// text without a collation byte by byte. Every text literal gets the
// collation of the server's rules, as "'x' COLLATE TSQL", and an N prefix
// goes (SQLite's text is all Unicode). An explicit collation on a literal
// wins over a column's in SQLite; that is sound here because every column
// that holds text carries the same collation (the engine refuses a file
// with text in any other column). Left as written: literals that already
// name a collation, names written as strings (after AS or COLLATE), blobs
// (X'..') and the arguments of PRAGMA statements.
std::string collateTextLiterals(std::string_view sql);

}  // namespace torvane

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

// The server compares two text literals as it compares text columns, trailing
// blanks ignored (' ' = '' holds); SQLite would compare them byte for byte.
// A comparison of two text literals gets the collation that text columns
// carry; everything else is left exactly as written.
std::string collateLiteralComparisons(std::string_view sql);

}  // namespace torvane

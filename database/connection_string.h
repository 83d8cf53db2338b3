// Provider connection strings: "Key=value;Key=value". A value that holds
// ';', '=', a quote, or leading or trailing blanks is enclosed in double
// quotes with each '"' inside doubled; a reader accepts values in double or
// single quotes, a doubled quote standing for one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

// The value as it must be written after "Key=" so that it reads back unchanged.
std::string quoteConnectionValue(std::string_view value);

// Pairs in order of appearance; keys keep their letter case and blanks around
// keys are dropped. Values come back unquoted.
std::vector<std::pair<std::string, std::string>> parseConnectionString(std::string_view text);

// The value of `key` (compared without regard to letter case), or empty.
std::string connectionValue(const std::vector<std::pair<std::string, std::string>>& pairs,
                            std::string_view key);

}  // namespace torvane

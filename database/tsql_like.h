// LIKE as the server evaluates it: '%' any run of characters, '_' one
// character, '[abc]' and '[a-c]' one of a set or range, '[^a]' one character
// outside it; letter case ignored; trailing blanks of the value ignored (those
// of the pattern count). An optional escape character makes the next pattern
// character literal. An unclosed '[' stands for itself.
#pragma once

#include <optional>
#include <string_view>

namespace torvane {

bool tsqlLike(std::string_view value, std::string_view pattern,
              std::optional<char32_t> escape = std::nullopt);

}  // namespace torvane

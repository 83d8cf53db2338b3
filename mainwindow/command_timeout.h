// The longer time-out offered after a query timed out.
#pragma once

#include <cstdint>

namespace torvane {

// Twice `seconds`, in 32-bit signed arithmetic; a result outside that range
// raises error 6 "Overflow" instead of wrapping round.
int32_t doubledCommandTimeout(int32_t seconds);

}  // namespace torvane

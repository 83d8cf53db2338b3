/*
 * Doubles a time-out with a checked multiplication: 1073741823 gives 2147483646, while 1073741824
 * throws.
 */
#include "mainwindow/command_timeout.h"

#include "database/raised_error.h"

namespace torvane {

int32_t doubledCommandTimeout(int32_t seconds) {
    int32_t result = 0;
    if (__builtin_mul_overflow(seconds, int32_t{2}, &result)) {
        throw kOverflow.error();
    }
    return result;
}

}  // namespace torvane

/*
 * Checks that doubling a timeout is exact up to the largest value whose double fits in 32 bits,
 * and raises an overflow error past that.
 */
#include "mainwindow/command_timeout.h"

#include <gtest/gtest.h>

#include <limits>

#include "database/raised_error.h"

namespace torvane {
namespace {

TEST(DoubledCommandTimeout, Doubles) {
    EXPECT_EQ(doubledCommandTimeout(30), 60);
    EXPECT_EQ(doubledCommandTimeout(0), 0);
    EXPECT_EQ(doubledCommandTimeout(1073741823), 2147483646);
}

TEST(DoubledCommandTimeout, PastTheRangeIsOverflowError6) {
    // 1073741824 doubled is 2147483648, one more than int32_t holds; doubling the minimum leaves
    // the range at its lower end.
    for (int32_t s :
         {1073741824, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(s);
        try {
            doubledCommandTimeout(s);
            FAIL() << "no error raised";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.number(), kErrOverflow);
            EXPECT_EQ(e.description(), "Overflow");
        }
    }
}

}  // namespace
}  // namespace torvane

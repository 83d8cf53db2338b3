/*
 * Checks which texts parse into a DateTime and how one is written back.
 */
#include "database/iso_datetime.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

// A fraction is dropped and a missing time or second counts as zero. 29 February passes in 2004
// but not in 2003, so the day is checked against the year.
TEST(IsoDateTime, ParsesTheStoredForms) {
    struct Case {
        const char* text;
        std::optional<DateTime> value;
    } cases[] = {
        {"2004-02-05 14:03:09", DateTime{2004, 2, 5, 14, 3, 9}},
        {"2004-02-05T14:03:09.123", DateTime{2004, 2, 5, 14, 3, 9}},
        {"2004-12-31", DateTime{2004, 12, 31, 0, 0, 0}},
        {"2004-02-29 23:59", DateTime{2004, 2, 29, 23, 59, 0}},
        {"2003-02-29", std::nullopt},
        {"2004-13-01", std::nullopt},
        {"2004-02-05 24:00:00", std::nullopt},
        {"2004-02-05 14:03:09x", std::nullopt},
        {"2004-02-05 14:03:09.", std::nullopt},
        {"Smith", std::nullopt},
        {"", std::nullopt},
        {"20040205", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseIsoDateTime(c.text), c.value) << c.text;
    // The one-digit month, day and hour come out padded with zeros.
    EXPECT_EQ(formatIsoDateTime({2004, 2, 5, 4, 3, 9}), "2004-02-05 04:03:09");
}

}  // namespace
}  // namespace torvane

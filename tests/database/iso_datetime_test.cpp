/*
 * Pins down, with tables of cases, which texts the date parser takes or refuses and what the
 * formatter writes, even for values that are no real date.
 */
#include "database/iso_datetime.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(IsoDateTime, ParsesTheStoredForms) {
    struct Case {
        const char* text;
        // Empty means the text is refused as a whole: 2003-02-29 is no leap day, and one stray
        // character after the seconds is enough.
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
    EXPECT_EQ(formatIsoDateTime({2004, 2, 5, 4, 3, 9}), "2004-02-05 04:03:09");
}

TEST(IsoDateTime, FormatsEveryPartAtItsWidthAndWiderPartsWhole) {
    // Widths are minimums and a minus sign counts towards them: year -1 gives "-001", second -9
    // gives "-9", and month 100 keeps its three digits, neither cut nor rejected.
    const struct {
        DateTime value;
        const char* text;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, "0000-00-00 00:00:00"},
        {{1, 1, 1, 1, 1, 1}, "0001-01-01 01:01:01"},
        {{9999, 12, 31, 23, 59, 59}, "9999-12-31 23:59:59"},
        {{1753, 1, 1, 0, 0, 0}, "1753-01-01 00:00:00"},
        {{10000, 1, 1, 0, 0, 0}, "10000-01-01 00:00:00"},
        {{-1, 1, 1, 0, 0, 0}, "-001-01-01 00:00:00"},
        {{2004, 100, 5, 4, 3, 9}, "2004-100-05 04:03:09"},
        {{2004, 2, 5, 4, 3, -9}, "2004-02-05 04:03:-9"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatIsoDateTime(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace torvane

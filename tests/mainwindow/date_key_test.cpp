/*
 * Checks the text keys that let dates be sorted as plain strings. A null gives "0", a date gives
 * thirteen digits of fixed width, and text is read as a date first or raises error 13. The left
 * padding with zeros is tested by itself.
 */
#include "mainwindow/date_key.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

// Text longer than the width loses its leading characters, so "12345" at width 4 gives "2345". A
// width of zero or less gives an empty string.
TEST(PadLeft, FillsCutsAndKeeps) {
    struct Case {
        const char* text;
        int16_t width;
        const char* expected;
    } cases[] = {
        {"5", 2, "05"}, {"36", 3, "036"}, {"2004", 4, "2004"}, {"12345", 4, "2345"},
        {"", 3, "000"}, {"7", 1, "7"},    {"ab", 0, ""},       {"x", -2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(padLeft(c.text, c.width), c.expected);
    }
}

TEST(DateSortKey, NullIsZero) {
    EXPECT_EQ(dateSortKey(FieldValue{Null{}}), "0");
}

// 5 February is day 31 + 5 = 36, written 036, so with the year before it and 140309 after it the
// key is 2004036140309. The year 999 becomes 0999, because a shorter key would no longer compare
// correctly as a string.
TEST(DateSortKey, ThirteenDigitsOfYearDayOfYearAndTime) {
    struct Case {
        DateTime date;
        const char* expected;
    } cases[] = {
        {{2004, 2, 5, 14, 3, 9}, "2004036140309"},
        {{2004, 12, 31, 23, 59, 59}, "2004366235959"},  // leap year: day 366
        {{2003, 12, 31, 23, 59, 59}, "2003365235959"},  // common year: day 365
        {{2004, 3, 1, 0, 0, 0}, "2004061000000"},       // 31 + 29 + 1
        {{2003, 3, 1, 0, 0, 0}, "2003060000000"},       // 31 + 28 + 1
        {{1900, 3, 1, 0, 0, 0}, "1900060000000"},       // 1900 is no leap year
        {{2000, 3, 1, 0, 0, 0}, "2000061000000"},       // 2000 is one
        {{2024, 1, 1, 0, 0, 0}, "2024001000000"},
        {{999, 1, 1, 1, 2, 3}, "0999001010203"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(dateSortKey(FieldValue{c.date}), c.expected);
    }
}

TEST(DateSortKey, IsoTextReadsAsADate) {
    EXPECT_EQ(dateSortKey(FieldValue{std::string("2004-02-05 14:03:09")}), "2004036140309");
    // The fraction is dropped, not rounded: rounding .997 up would carry the key into the next
    // year.
    EXPECT_EQ(dateSortKey(FieldValue{std::string("2004-12-31T23:59:59.997")}), "2004366235959");
    EXPECT_EQ(dateSortKey(FieldValue{std::string("2004-02-05")}), "2004036000000");
}

TEST(DateSortKey, TextThatIsNoDateIsATypeMismatch) {
    // 2004-02-30 and 2004-13-01 have the shape of a date, so the calendar has to be checked as
    // well as the format.
    for (const char* text : {"yesterday", "2004-02-30", "2004-13-01", ""}) {
        SCOPED_TRACE(text);
        try {
            dateSortKey(FieldValue{std::string(text)});
            FAIL() << "no error raised";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.number(), 13);
        }
    }
}

// The year leads the key, so 2004366235959 stays below 2005001000000 although its day number is
// larger. "0" sorts first even against a key such as 0999001010203, being a prefix of it.
TEST(DateSortKey, KeysSortAsTheDatesDo) {
    const std::string earlier = dateSortKey(FieldValue{DateTime{2004, 12, 31, 23, 59, 59}});
    const std::string later = dateSortKey(FieldValue{DateTime{2005, 1, 1, 0, 0, 0}});
    EXPECT_LT(earlier, later);
    EXPECT_LT(std::string("0"), earlier);
}

}  // namespace
}  // namespace torvane

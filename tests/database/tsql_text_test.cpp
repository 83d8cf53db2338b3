/*
 * Pins down how text is compared, turned into sortable keys and matched against LIKE patterns
 * under the server's rules. Comparison results are reduced to their sign and tried with the
 * operands in both orders, so one table row covers two calls. The key test takes tsqlCompare as
 * its reference: appendTsqlKey and tsqlKeyPrefix have to agree with it for the pairs drawn from
 * one list of texts. The LIKE tests call tsqlLike with and without an escape character. The tests
 * share no state and need no order among themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/tsql_collation.h"
#include "database/tsql_like.h"

namespace torvane {
namespace {

// Reduces a comparison result to -1, 0 or 1, because only its sign carries meaning: 7 gives 1 - 0
// = 1 and -7 gives 0 - 1 = -1. The tables can then state an order without fixing a magnitude,
// which std::string::compare leaves open too.
int sign(int v) {
    return (v > 0) - (v < 0);
}

// Only blanks at the end are ignored: " Smith" sorts before "Smith", and a text of nothing but
// blanks equals the empty one. A tab is not such a blank. "a\t" sorts after "a" as the longer
// text; padding "a" with a blank instead would compare 0x09 with 0x20 and turn the order round.
TEST(TsqlCollation, IgnoresCaseAndTrailingBlanks) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Smith", "smith", 0},   {"Smith ", "Smith", 0},  {"SMITH   ", "smith", 0}, {"", "   ", 0},
        {" Smith", "Smith", -1}, {"Smith", "Smithe", -1}, {"abc", "ABD", -1},       {"b", "A", 1},
        {"Ärger", "ärger", 0},   {"ÉCOLE", "école ", 0},  {"Łódź", "łÓDŹ", 0},      {"Ÿ", "ÿ", 0},
        {"ΣΟΦΙΑ", "σοφια", 0},   {"МОСКВА", "москва", 0}, {"a\t", "a", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(tsqlCompare(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        // Swapping the operands must negate the sign, and 0 stays 0. A sort that uses the
        // comparison relies on this.
        EXPECT_EQ(sign(tsqlCompare(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

// The all-ASCII path and the code-point path must agree wherever one hands over to the other.
TEST(TsqlCollation, OrdersTrailingBlanksAndLongTextAlike) {
    // In the first row "ab " loses its blank and becomes a prefix of "ab\x01", hence -1; comparing
    // the blank as byte 0x20 against 0x01 would give 1. In the second row the blank has a letter
    // after it, so 0x20 against 0x01 does count and gives 1.
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        // A trailing blank ends the text even against a smaller byte; an inner one does not.
        {"ab ", "ab\x01", -1},
        {"a b", "a\x01", 1},
        {"ab  ", "AB", 0},
        {"ab", "ab!", -1},
        // Longer than one eight-byte step, with the difference or the letters outside ASCII late.
        {"Abcdefghij", "aBCDEFGHIJ   ", 0},
        {"abcdefgh ", "abcdefghi", -1},
        {"abcdefgh  x", "abcdefgh", 1},
        {"Smith Jürgen", "SMITH JÜRGEN ", 0},
        {"Smith Jürgen", "Smith Jurgen", 1},
        {"abcdefghIJKLMNOPé", "ABCDEFGHijklmnopÉ", 0},
        {"abcdefghé", "abcdefgh ", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(tsqlCompare(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(tsqlCompare(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

// A byte that is not UTF-8 is the U+FFFD every answer writes for it, so that
// keys read back from an answer sort and match as the database's did.
TEST(TsqlCollation, MalformedBytesCompareAsTheReplacementCharacter) {
    // Order here follows code points, 0x100 < 0xFFFD < 0x1F600, after each malformed byte has
    // become U+FFFD. In the last row E2 82 becomes two such characters against one, so the first
    // text is longer and sorts later.
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Bad\xFF\xFEUtf", "Bad\xEF\xBF\xBD\xEF\xBF\xBDUtf", 0},
        {"a\xFF", "a\xFE", 0},
        {"A\x80 ", "a\xC3", 0},
        {"a\xFF", "a\xC4\x80", 1},           // U+FFFD after U+0100
        {"a\xFF", "a\xF0\x9F\x98\x80", -1},  // and before U+1F600
        {"a\xFF"
         "b",
         "a\xFF"
         "c",
         -1},
        {"a\xE2\x82", "a\xEF\xBF\xBD", 1},  // two bytes cut short: two characters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(tsqlCompare(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(tsqlCompare(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
        // Texts that compare equal must match under LIKE as well. Only a LIKE b is asked, since
        // blanks at the end of a pattern count: the row with "A\x80 " has its blank on the value
        // side, where it is ignored.
        if (c.order == 0) {
            EXPECT_TRUE(tsqlLike(c.a, c.b)) << c.a << " LIKE " << c.b;
        }
    }
}

// A text's key, compared byte by byte, orders every pair as the collation
// does: texts of the cases above and around them, ASCII and not, blanks,
// control bytes, malformed bytes and a character that folds into ASCII.
TEST(TsqlCollation, KeysOrderAsTheTextsCompare) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\x89"
    // followed by C in the same literal would be read as one escape. The texts holding a NUL are
    // given with their length, as a plain literal would end there. Several texts have seven, eight
    // or nine letters, around the eight bytes that a uint64_t prefix can hold.
    const std::vector<std::string> texts{"",
                                         " ",
                                         "   ",
                                         "a",
                                         "A",
                                         "a ",
                                         "a\t",
                                         "a\x01",
                                         "a b",
                                         "a  b",
                                         "ab",
                                         "ab ",
                                         "AB",
                                         "ab!",
                                         "ab\x01",
                                         "b",
                                         "Smith",
                                         "smith  ",
                                         " Smith",
                                         "Smithe",
                                         "Abcdefghij",
                                         "aBCDEFGHIJ   ",
                                         "abcdefgh ",
                                         "abcdefghi",
                                         "abcdefgh  x",
                                         "Smith J\xC3\xBCrgen",
                                         "SMITH J\xC3\x9CRGEN ",
                                         "Smith Jurgen",
                                         "\xC3\x84rger",
                                         "\xC3\xA4rger",
                                         "\xC3\x89"
                                         "COLE",
                                         "\xC3\xA9"
                                         "cole ",
                                         "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",
                                         "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1",
                                         "Bad\xFF\xFEUtf",
                                         "Bad\xEF\xBF\xBD\xEF\xBF\xBDUtf",
                                         "a\xFF",
                                         "a\xFE",
                                         "A\x80 ",
                                         "a\xC3",
                                         "a\xC4\x80",
                                         "a\xF0\x9F\x98\x80",
                                         "a\xE2\x82",
                                         "a\xEF\xBF\xBD",
                                         "\xE2\x84\xAA",
                                         "k",
                                         "K ",
                                         "a\xC2\xA0",
                                         "Q3 Suppliers",
                                         "q3 suppliers ",
                                         std::string("a\0b", 3),
                                         std::string("a\0", 2),
                                         "abcdefg",
                                         "abcdefgh",
                                         "ABCDEFGH   ",
                                         "abcdefg\xC3\xA9",
                                         "abcdefgH\xC3\xA9",
                                         "abcdefghi ",
                                         "abcdefg ",
                                         "\xC3\xA9"
                                         "abcdefghij",
                                         "\xC3\x89"
                                         "ABCDEFGHIJ  ",
                                         "abc\xE2\x84\xAA"
                                         "defgh",
                                         "abckdefgh"};
    // Starts with a string that is not empty, so appendTsqlKey has to add its bytes behind what is
    // already there. substr(6) then removes the six letters of "prefix" and leaves the key alone.
    const auto key = [](std::string_view text) {
        std::string k = "prefix";
        appendTsqlKey(k, text);
        return k.substr(6);
    };
    // Runs through the ordered pairs, each text with itself included, so a new entry in the list
    // is checked against all others without further work. std::string compares its characters as
    // unsigned bytes, so key bytes from 0x80 up sort above ASCII, as they would in memcmp.
    for (const auto& a : texts) {
        for (const auto& b : texts) {
            const std::string ka = key(a), kb = key(b);
            const int order = sign(tsqlCompare(a, b));
            EXPECT_EQ(sign(ka.compare(kb)), order) << a << " vs " << b;
            // The number of a key's first bytes never contradicts the order.
            const uint64_t pa = tsqlKeyPrefix(a), pb = tsqlKeyPrefix(b);
            // Different numbers must already give the final order. Equal numbers decide nothing,
            // because longer texts can share their first bytes; the whole key or the comparison
            // has to settle those.
            if (pa != pb) {
                EXPECT_EQ(pa < pb ? -1 : 1, order) << a << " vs " << b;
            }
            // Texts that compare equal, such as "Smith" and "smith  ", need the same number, or a
            // lookup by prefix would miss one of them.
            if (order == 0) {
                EXPECT_EQ(pa, pb) << a << " vs " << b;
            }
        }
    }
}

// Trailing blanks are treated differently on the two sides: the value "Smith  " matches the
// pattern "Smith", but the value "Smith" does not match the pattern "Smith ".
TEST(TsqlLike, MatchesAsTheServerDoes) {
    // A '[' that is never closed stands for itself, as in "a[b", and inside brackets '%', '_', '['
    // and a lone '-' are plain characters. For "%iss%ppi" the first '%' takes "m" and the second
    // takes "issi", which leaves "ppi" for the end of the pattern.
    struct Case {
        const char* value;
        const char* pattern;
        bool match;
    } cases[] = {
        {"Smith", "Sm%", true},
        {"smith", "SM%", true},
        {"Smith", "%", true},
        {"", "%", true},
        {"", "_", false},
        {"Smith", "Sm_th", true},
        {"Smyth", "Sm_th", true},
        {"Smth", "Sm_th", false},
        {"Smith", "%ith", true},
        {"Smith", "%it", false},
        {"Smith", "S%h", true},
        {"Smith", "S%%h", true},
        {"Smith", "[abcs]mith", true},
        {"Smith", "[a-c]mith", false},
        {"bmith", "[a-c]mith", true},
        {"Bmith", "[a-c]mith", true},
        {"Smith", "[^a]mith", true},
        {"amith", "[^a]mith", false},
        {"Amith", "[^a]%", false},
        {"O'Brien", "O'B%", true},
        {"OBrien", "O'B%", false},
        {"a[b", "a[b", true},
        {"a[b", "a[[]b", true},
        {"50%", "50[%]", true},
        {"500", "50[%]", false},
        {"a_b", "a[_]b", true},
        {"axb", "a[_]b", false},
        {"Smith  ", "Smith", true},
        {"Smith", "Smith ", false},
        {"Smith ", "Smith ", true},
        {"Ärger", "är%", true},
        {"x-y", "x[-]y", true},
        {"Smith", "smith", true},
        {"mississippi", "%iss%ppi", true},
        {"mississippi", "%iss%x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsqlLike(c.value, c.pattern), c.match) << c.value << " LIKE " << c.pattern;
}

TEST(TsqlLike, EscapeCharacterMakesTheNextOneLiteral) {
    // The escape character itself is not matched: "50!%" stands for the three characters 50%.
    // "500" must fail, though it would match if '%' were still a wildcard.
    EXPECT_TRUE(tsqlLike("50%", "50!%", U'!'));
    EXPECT_FALSE(tsqlLike("500", "50!%", U'!'));
    EXPECT_TRUE(tsqlLike("a_b", "a!_b", U'!'));
    EXPECT_FALSE(tsqlLike("axb", "a!_b", U'!'));
}

}  // namespace
}  // namespace torvane

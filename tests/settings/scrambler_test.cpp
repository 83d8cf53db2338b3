#include "settings/scrambler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "database/raised_error.h"
#include "tests/settings/fake_random.h"

namespace torvane {
namespace {

using testing::drawForSeed;
using testing::ScriptedRandom;

std::string scramble(std::string_view key, std::string_view text, int seed) {
    ScriptedRandom random{drawForSeed(seed)};
    Scrambler scrambler(random);
    return scrambler.Crypt("E", key, text);
}

std::string unscramble(std::string_view key, std::string_view text) {
    ScriptedRandom random;
    Scrambler scrambler(random);
    return scrambler.Crypt("D", key, text);
}

struct Vector {
    const char* name;
    const char* key;
    std::string text;  // UTF-8
    int seed;
    const char* scrambled;
};

void PrintTo(const Vector& v, std::ostream* os) {
    *os << v.name;
}

// Worked by hand from the algorithm: v = (code + p) mod 255, then v XOR the
// key character's code; p starts at the seed and then carries v.
// Codes: W 57, R 52, E 45, X 58, O 4F; z 7A, u 75; A 41, a 61, b 62.
const Vector kVectors[] = {
    // a 61: (97 + 1) = 98 = 62; 62 ^ 57 = 35.  b 62: (98 + 0x35=53) = 151 = 97;
    // 97 ^ 52 = C5.  c 63: (99 + 197) mod 255 = 41 = 29; 29 ^ 45 = 6C.
    {"three letters", "WREXO", "abc", 1, "0135C56C"},
    // Key longer than the text: only its first character is used.
    {"key longer than text", "WREXO", "a", 1, "0135"},
    // x 78: (120 + 16) = 136 = 88; 88 ^ 61 = E9.  y 79: (121 + 233) mod 255 = 99
    // = 63; 63 ^ 62 = 01 -> " 1".  z 7A: the key starts again at a: (122 + 1) =
    // 123 = 7B; 7B ^ 61 = 1A.
    {"key used again from its start", "ab", "xyz", 16, "10E9 11A"},
    // @ 40: (64 + 1) = 65 = 41; 41 ^ 41 = 0 -> " 0".  A 41: (65 + 0) = 41;
    // 41 ^ 41 = 0 -> " 0".
    {"value zero written as blank and digit", "A", "@A", 1, "01 0 0"},
    // Seed 10 -> "0A".  Z 5A: (90 + 10) = 100 = 64; 64 ^ 57 = 33.
    {"seed below 16 zero-padded", "WREXO", "Z", 10, "0A33"},
    // Blank key -> zupral.  h 68: (104 + 1) = 105 = 69; 69 ^ 7A = 13.
    // i 69: (105 + 19) = 124 = 7C; 7C ^ 75 = 09 -> " 9".
    {"blank key takes the fallback key", "   ", "hi", 1, "0113 9"},
    {"empty key takes the fallback key", "", "hi", 1, "0113 9"},
    // Euro sign is code 80: (128 + 1) = 129 = 81; 81 ^ 57 = D6.
    {"Windows-1252 code above 127", "WREXO", "\xE2\x82\xAC", 1, "01D6"},
    // Seed 156 = 9C.  S 53: (83 + 156) = 239 = EF; EF ^ 57 = B8.  e 65: (101 +
    // 184) mod 255 = 30 = 1E; 1E ^ 52 = 4C.  c 63: (99 + 76) = 175 = AF; AF ^ 45
    // = EA.  r 72: (114 + 234) mod 255 = 93 = 5D; 5D ^ 58 = 05 -> " 5".  e 65:
    // (101 + 5) = 106 = 6A; 6A ^ 4F = 25.  t 74: (116 + 37) = 153 = 99; key
    // again from W: 99 ^ 57 = CE.  ! 21: (33 + 206) = 239 = EF; EF ^ 52 = BD.
    {"seven characters, key wraps", "WREXO", "Secret!", 156, "9CB84CEA 525CEBD"},
    // Empty text: the seed alone.
    {"empty text", "WREXO", "", 200, "C8"},
};

class ScramblerVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(ScramblerVectors, ScramblesToTheHandWorkedForm) {
    const Vector& v = GetParam();
    EXPECT_EQ(scramble(v.key, v.text, v.seed), v.scrambled);
}

TEST_P(ScramblerVectors, UnscramblesBackToTheText) {
    const Vector& v = GetParam();
    EXPECT_EQ(unscramble(v.key, v.scrambled), v.text);
}

INSTANTIATE_TEST_SUITE_P(HandWorked, ScramblerVectors, ::testing::ValuesIn(kVectors),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(ScramblerSeed, RoundsHalfToEvenThenTakesModulo255PlusOne) {
    struct Case {
        double r;
        int seed;
    };
    // 0.00025 * 10000 is exactly 2.5 in doubles: 2 (even) -> seed 3;
    // 3.5 goes to 4 -> seed 5.
    ASSERT_EQ(0.00025 * 10000.0, 2.5);
    ASSERT_EQ(0.00035 * 10000.0, 3.5);
    const Case cases[] = {
        {0.0, 1},      {0.00025, 3},  {0.00035, 5},
        {0.00026, 4},  {0.0254, 255}, {0.0255, 1},  // 255 mod 255 = 0
        {0.5, 156},    {0.99999, 56},               // 9999.9 -> 10000; 10000 mod 255 = 55
        {0.99994, 55},                              // 9999.4 -> 9999; 9999 mod 255 = 54
    };
    for (const Case& c : cases) EXPECT_EQ(seedFromDraw(c.r), c.seed) << "r = " << c.r;
}

TEST(ScramblerSeed, ReseedsFromTheClockBeforeEveryDraw) {
    ScriptedRandom random{0.1, 0.2};
    Scrambler scrambler(random);
    std::string first = scrambler.Crypt("E", "WREXO", "same");
    std::string second = scrambler.Crypt("E", "WREXO", "same");
    EXPECT_EQ(random.reseeds, 2);
    EXPECT_NE(first, second);
    EXPECT_EQ(scrambler.Crypt("D", "WREXO", first), "same");
    EXPECT_EQ(scrambler.Crypt("D", "WREXO", second), "same");
}

// Re-seeded from the clock before every draw, the generator must still give a
// fresh seed each time: a clock that ticks too coarsely would repeat one seed,
// and with it the stored form of the password, for every save within a tick.
TEST(ScramblerSeed, TheClockGeneratorGivesFreshSeedsOnBackToBackReseeds) {
    ClockRandomSource random;
    std::set<int> seeds;
    for (int k = 0; k < 1000; ++k) {
        random.reseedFromClock();
        const double r = random.draw();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        seeds.insert(seedFromDraw(r));
    }
    // 1000 uniform draws miss about 5 of the 255 seeds.
    EXPECT_GE(seeds.size(), 200u);
}

TEST(ScramblerAction, OnlyExactEAndDAreActions) {
    ScriptedRandom random{0.5};
    Scrambler scrambler(random);
    for (const char* action : {"e", "d", "", "X", "EE", " E"}) {
        EXPECT_EQ(scrambler.Crypt(action, "WREXO", "abc"), "") << action;
        EXPECT_EQ(scrambler.Crypt(action, "WREXO", "0135C56C"), "") << action;
    }
    EXPECT_EQ(random.reseeds, 0);
}

TEST(ScramblerAction, AnUnknownActionRaisesNothingEvenForOverlongText) {
    ScriptedRandom random;
    Scrambler scrambler(random);
    EXPECT_EQ(scrambler.Crypt("x", "WREXO", std::string(40000, 'a')), "");
}

TEST(ScramblerUnscramble, ShortTextsGiveEmptyText) {
    for (const char* text : {"", "0", "01", "FF"}) EXPECT_EQ(unscramble("WREXO", text), "") << text;
}

TEST(ScramblerUnscramble, ReadsFieldsTheWayTheFormatAllows) {
    struct Case {
        const char* scrambled;
        std::string text;
    };
    // Key A = 41. Seed 01 throughout unless said.
    const Case cases[] = {
        // Lower-case digits read as upper-case.
        {"9cb84cea 525cebd", "Secret!"},
        // A zero in place of the blank reads alike.
        {"9CB84CEA0525CEBD", "Secret!"},
        // "ZZ" reads 0: t = 41 ^ 0 = 65 > p = 1, code 64 "@".
        {"01ZZ", "@"},
        // "Z4" has no leading digit: 0 again.
        {"01Z4", "@"},
        // "4Z" reads 4: t = 41 ^ 4 = 69 > 1, code 68 "D".
        {"014Z", "D"},
        // A single character left at the end is a pair: "4" reads 4, "D".
        {"014", "D"},
        // A seed without digits reads 0: s = 40, t = 41 ^ 40 = 1 > 0, code 1.
        {"ZZ40", std::string("\x01")},
    };
    for (const Case& c : cases) {
        const char* key = c.text == "Secret!" ? "WREXO" : "A";
        EXPECT_EQ(unscramble(key, c.scrambled), c.text) << c.scrambled;
    }
}

TEST(ScramblerUnscramble, AnotherKeyGivesAWrongTextWithoutError) {
    std::string wrong = unscramble("OTHER", "9CB84CEA 525CEBD");
    EXPECT_EQ(wrong.size() >= 7, true);
    EXPECT_NE(wrong, "Secret!");
}

// Seed 1, key A: ÿ (255) gives (255 + 1) mod 255 = 1, 1 ^ 41 = 40 -> "0140";
// the character 0 gives (0 + 1) = 1 as well. Reading "0140": s = 40,
// t = 41 ^ 40 = 1, t <= p = 1, so the code is 255 + 1 - 1 = 255.
// Seed 255 (FF), key A: either gives (x + 255) mod 255 = 0, 0 ^ 41 = 41 ->
// "FF41"; reading: t = 41 ^ 41 = 0 <= 255, code 255 + 0 - 255 = 0.
TEST(ScramblerZeroAnd255, FallTogetherAsTheFormatDecides) {
    const std::string nul(1, '\0');
    const std::string yDiaeresis = "\xC3\xBF";
    EXPECT_EQ(scramble("A", yDiaeresis, 1), "0140");
    EXPECT_EQ(scramble("A", nul, 1), "0140");
    EXPECT_EQ(unscramble("A", "0140"), yDiaeresis);
    EXPECT_EQ(scramble("A", yDiaeresis, 255), "FF41");
    EXPECT_EQ(scramble("A", nul, 255), "FF41");
    EXPECT_EQ(unscramble("A", "FF41"), nul);
}

TEST(ScramblerZeroAnd255, ComeBackSwappedExactlyWhenTheCarriedValueSays) {
    for (int seed = 1; seed <= 255; ++seed) {
        for (int code : {0, 255}) {
            std::string codes(1, static_cast<char>(code));
            std::string back = unscrambleCodes("A", scrambleCodes("A", codes, seed));
            int expected = seed == 255 ? 0 : 255;
            ASSERT_EQ(static_cast<unsigned char>(back.at(0)), expected)
                << "code " << code << " seed " << seed;
        }
    }
}

TEST(ScramblerRoundTrip, Codes1To254ComeBackForEverySeed) {
    std::string codes;
    for (int c = 1; c <= 254; ++c) codes += static_cast<char>(c);
    for (int seed = 1; seed <= 255; ++seed) {
        for (std::string_view key : {"WREXO", "k", "a much longer key than usual"}) {
            std::string scrambled = scrambleCodes(key, codes, seed);
            ASSERT_EQ(scrambled.size(), 2 + 2 * codes.size());
            ASSERT_NE(scrambled.front(), ' ');
            ASSERT_NE(scrambled.back(), ' ');
            ASSERT_EQ(unscrambleCodes(key, scrambled), codes) << "seed " << seed;
        }
    }
}

TEST(ScramblerLimits, LengthsPast32766RaiseOverflow) {
    const std::string longest(kMaxScramblerLength, 'a');
    const std::string tooLong(kMaxScramblerLength + 1, 'a');
    ScriptedRandom random{0.5, 0.5, 0.5, 0.5};
    Scrambler scrambler(random);
    EXPECT_EQ(scrambler.Crypt("E", "WREXO", longest).size(), 2u + 2u * kMaxScramblerLength);
    EXPECT_EQ(scrambler.Crypt("E", longest, "abc").size(), 8u);
    struct Case {
        const char* action;
        std::string key, text;
    };
    const Case cases[] = {{"E", "WREXO", tooLong},
                          {"E", tooLong, "abc"},
                          {"D", "WREXO", tooLong},
                          {"D", tooLong, "0135"}};
    for (const Case& c : cases) {
        try {
            scrambler.Crypt(c.action, c.key, c.text);
            ADD_FAILURE() << "no error for action " << c.action;
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.number(), kErrOverflow);
            EXPECT_NE(e.description().find("32766"), std::string::npos) << e.description();
            const std::string doing =
                std::string(c.action) == "E" ? "cannot scramble:" : "cannot unscramble:";
            EXPECT_NE(e.description().find(doing), std::string::npos) << e.description();
        }
    }
    // The longest text unscrambles whole.
    EXPECT_EQ(scrambler.Crypt("D", "WREXO", std::string(kMaxScramblerLength, '0')).size(),
              static_cast<size_t>(kMaxScramblerLength - 2) / 2);
}

TEST(ScramblerFallbackKey, IsConfigurableAndNeverBlank) {
    ScriptedRandom random{0.0, 0.0};
    Scrambler scrambler(random, "A");
    EXPECT_EQ(scrambler.Crypt("E", " ", "@A"), "01 0 0");
    scrambler.setFallbackKey("  ");
    EXPECT_EQ(scrambler.fallbackKey(), kDefaultFallbackKey);
    EXPECT_EQ(scrambler.Crypt("E", "", "hi"), "0113 9");
}

TEST(ScramblerCharacters, OutsideWindows1252BecomesQuestionMark) {
    // "?" is 3F: (63 + 1) = 64 = 40; 40 ^ 57 = 17.
    EXPECT_EQ(scramble("WREXO", "\xE2\x98\x83", 1), "0117");
    EXPECT_EQ(unscramble("WREXO", "0117"), "?");
}

}  // namespace
}  // namespace torvane

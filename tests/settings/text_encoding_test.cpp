#include "settings/text_encoding.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(Windows1252, EveryCodeRoundTripsThroughUtf8) {
    std::string all;
    for (int c = 0; c <= 255; ++c) all += static_cast<char>(c);
    bool lossless = false;
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Windows1252, MapsTheCharactersThatDifferFromLatin1) {
    struct Case {
        const char* utf8;
        unsigned char code;
    };
    const Case cases[] = {
        {"\xE2\x82\xAC", 0x80},  // euro sign
        {"\xE2\x80\x9A", 0x82},  // single low quotation mark
        {"\xC5\xA0", 0x8A},      // S caron
        {"\xE2\x80\x99", 0x92},  // right single quotation mark
        {"\xE2\x84\xA2", 0x99},  // trade mark
        {"\xC5\xB8", 0x9F},      // Y diaeresis
        {"\xC2\x81", 0x81},      // undefined in the code page: kept as the control
        {"\xC3\xA9", 0xE9},      // e acute, as in Latin-1
        {"\xC3\xBF", 0xFF},
    };
    for (const Case& c : cases) {
        bool lossless = false;
        EXPECT_EQ(utf8ToCp1252(c.utf8, &lossless), std::string(1, static_cast<char>(c.code)))
            << c.utf8;
        EXPECT_TRUE(lossless);
        EXPECT_EQ(cp1252ToUtf8(std::string(1, static_cast<char>(c.code))), c.utf8);
    }
}

TEST(Windows1252, CharactersOutsideBecomeQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* codes;
    };
    const Case cases[] = {
        {"a\xE2\x98\x83z", "a?z"},  // snowman
        {"\xF0\x9F\x98\x80", "?"},  // outside the basic plane
        {"\xC2\x80", "?"},          // U+0080 is not code 80 here
        {"x\xFFy", "x?y"},          // not UTF-8 at all
        {"\xE2\x82", "??"},         // cut short
        {"\xC0\xAF", "??"},         // overlong form
    };
    for (const Case& c : cases) {
        bool lossless = true;
        EXPECT_EQ(utf8ToCp1252(c.utf8, &lossless), c.codes) << c.utf8;
        EXPECT_FALSE(lossless);
    }
}

TEST(Utf16, RoundTripsAllPlanes) {
    const std::string text = "Server \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80 end";
    std::u16string wide = utf8ToUtf16(text);
    EXPECT_EQ(wide, u"Server \u00E9\u20AC \U0001F600 end");
    EXPECT_EQ(utf16ToUtf8(wide), text);
}

TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
    std::u16string lone = {u'a', static_cast<char16_t>(0xD800), u'b'};
    EXPECT_EQ(utf16ToUtf8(lone),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace torvane

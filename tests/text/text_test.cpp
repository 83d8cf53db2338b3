// The text conversions under each policy for malformed input, in one table:
// every row is UTF-8 as it may arrive, and what UTF-16 and Windows-1252 make
// of it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/case_fold.h"
#include "text/text_forms.h"
#include "text/unicode.h"
#include "text/windows1252.h"

namespace torvane::text {
namespace {

using namespace std::string_view_literals;

std::string show(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
        out += ' ';
    }
    return out;
}

struct Case {
    std::string_view utf8;
    std::u16string_view replaced;  // Malformed::replace
    std::u16string_view kept;      // Malformed::keepByte
    std::string_view codes;        // Windows-1252, Malformed::replace
    std::string_view keptCodes;    // Windows-1252, Malformed::keepByte
    bool wellFormed;
    bool inCodePage;  // every character has a Windows-1252 code
};

const Case kCases[] = {
    {""sv, u""sv, u""sv, ""sv, ""sv, true, true},
    {"plain"sv, u"plain"sv, u"plain"sv, "plain"sv, "plain"sv, true, true},
    {"a\0b"sv, u"a\0b"sv, u"a\0b"sv, "a\0b"sv, "a\0b"sv, true, true},
    // Letters where the code page agrees with Latin-1, and where it does not.
    {"\xC3\xA9"sv, u"\u00E9"sv, u"\u00E9"sv, "\xE9"sv, "\xE9"sv, true, true},
    {"\xC3\xBF"sv, u"\u00FF"sv, u"\u00FF"sv, "\xFF"sv, "\xFF"sv, true, true},
    {"\xE2\x82\xAC"sv, u"\u20AC"sv, u"\u20AC"sv, "\x80"sv, "\x80"sv, true, true},
    {"\xE2\x84\xA2"sv, u"\u2122"sv, u"\u2122"sv, "\x99"sv, "\x99"sv, true, true},
    {"\xC5\xB8"sv, u"\u0178"sv, u"\u0178"sv, "\x9F"sv, "\x9F"sv, true, true},
    // A byte the code page leaves undefined is the control of its number...
    {"\xC2\x81"sv, u"\u0081"sv, u"\u0081"sv, "\x81"sv, "\x81"sv, true, true},
    // ...but U+0080 is not byte 0x80, which is the euro sign.
    {"\xC2\x80"sv, u"\u0080"sv, u"\u0080"sv, "?"sv, "?"sv, true, false},
    // Well-formed, outside the code page: the basic plane and beyond it.
    {"a\xE2\x98\x83z"sv, u"a\u2603z"sv, u"a\u2603z"sv, "a?z"sv, "a?z"sv, true, false},
    {"\xF0\x9F\x98\x80"sv, u"\U0001F600"sv, u"\U0001F600"sv, "?"sv, "?"sv, true, false},
    {"\xF4\x8F\xBF\xBF"sv, u"\U0010FFFF"sv, u"\U0010FFFF"sv, "?"sv, "?"sv, true, false},
    // Malformed: a byte that starts nothing, a lone continuation byte.
    {"x\xFFy"sv, u"x\uFFFDy"sv, u"x\u00FFy"sv, "x?y"sv, "x\xFFy"sv, false, false},
    {"\x80"sv, u"\uFFFD"sv, u"\u0080"sv, "?"sv, "\x80"sv, false, false},
    // Cut short, at the end and before a letter that is read again.
    {"\xE2\x82"sv, u"\uFFFD\uFFFD"sv, u"\u00E2\u0082"sv, "??"sv, "\xE2\x82"sv, false, false},
    {"\xE2\x82x"sv, u"\uFFFD\uFFFDx"sv, u"\u00E2\u0082x"sv, "??x"sv, "\xE2\x82x"sv, false, false},
    {"\xC3\xC3\xA9"sv, u"\uFFFD\u00E9"sv, u"\u00C3\u00E9"sv, "?\xE9"sv, "\xC3\xE9"sv, false, false},
    // Overlong forms: a second spelling of '/' would slip past a check for it.
    {"\xC0\xAF"sv, u"\uFFFD\uFFFD"sv, u"\u00C0\u00AF"sv, "??"sv, "\xC0\xAF"sv, false, false},
    {"\xE0\x80\xAF"sv, u"\uFFFD\uFFFD\uFFFD"sv, u"\u00E0\u0080\u00AF"sv, "???"sv, "\xE0\x80\xAF"sv,
     false, false},
    // Half of a surrogate pair, and a code point beyond U+10FFFF.
    {"\xED\xA0\x80"sv, u"\uFFFD\uFFFD\uFFFD"sv, u"\u00ED\u00A0\u0080"sv, "???"sv, "\xED\xA0\x80"sv,
     false, false},
    {"\xF4\x90\x80\x80"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD"sv, u"\u00F4\u0090\u0080\u0080"sv, "????"sv,
     "\xF4\x90\x80\x80"sv, false, false},
};

TEST(Text, EdgeCasesUnderEachPolicy) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(show(c.utf8));
        std::u16string wide;
        EXPECT_EQ(utf8ToUtf16(c.utf8, wide, Malformed::replace), c.wellFormed);
        EXPECT_EQ(wide, c.replaced);
        wide.clear();
        EXPECT_EQ(utf8ToUtf16(c.utf8, wide, Malformed::keepByte), c.wellFormed);
        EXPECT_EQ(wide, c.kept);
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.kept);
        wide.clear();
        EXPECT_EQ(utf8ToUtf16(c.utf8, wide, Malformed::reject), c.wellFormed);
        if (c.wellFormed) {
            EXPECT_EQ(utf16ToUtf8(wide), c.utf8);
        }

        EXPECT_EQ(isWellFormedUtf8(c.utf8), c.wellFormed);
        EXPECT_EQ(wellFormedUtf8(c.utf8), utf16ToUtf8(c.replaced));
        EXPECT_TRUE(isWellFormedUtf8(wellFormedUtf8(c.utf8)));

        const bool exact = c.wellFormed && c.inCodePage;
        std::string codes;
        EXPECT_EQ(utf8ToWindows1252(c.utf8, codes, Malformed::replace), exact);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(utf8ToWindows1252(c.utf8), c.codes);
        codes.clear();
        EXPECT_EQ(utf8ToWindows1252(c.utf8, codes, Malformed::keepByte), exact);
        EXPECT_EQ(codes, c.keptCodes);
        codes.clear();
        EXPECT_EQ(utf8ToWindows1252(c.utf8, codes, Malformed::reject), exact);
        if (exact) {
            EXPECT_EQ(windows1252ToUtf8(codes), c.utf8);
        }
    }
}

// A field quoted exactly when it holds a comma, a quote, CR or LF, wherever
// the byte stands (the scan takes eight bytes at a time, then the rest), and
// its bytes outside ASCII checked wherever they stand.
TEST(Text, CsvFieldsAreQuotedWhereverTheByteStands) {
    const auto reference = [](std::string_view text) {
        const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
        std::string out = quoted ? "\"" : "";
        for (const char c : text) {
            if (c == '"') out += '"';
            out += c;
        }
        return quoted ? out + "\"" : out;
    };
    for (const char special : {',', '"', '\r', '\n', '\x01', '\x2b', '\x80', 'a'}) {
        for (size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 31u}) {
            for (size_t at = 0; at < length; ++at) {
                std::string text(length, 'x');
                text[at] = special;
                std::string expected = reference(text);
                // A lone byte outside ASCII is no UTF-8: it becomes U+FFFD.
                if (static_cast<unsigned char>(special) >= 0x80) expected.replace(at, 1, "\uFFFD");
                EXPECT_EQ(csvField(text), expected)
                    << int(special) << " at " << at << " of " << length;
            }
        }
    }
    EXPECT_EQ(csvField(""), "");
    EXPECT_EQ(csvField("Caf\xC3\xA9 de la Gare, Paris"), "\"Caf\xC3\xA9 de la Gare, Paris\"");
    EXPECT_EQ(csvField("Caf\xC3\xA9 de la Gare (Paris)"), "Caf\xC3\xA9 de la Gare (Paris)");
}

// The answers' forms are UTF-8 whatever they are handed: each byte of a
// malformed sequence is U+FFFD, the rest as it was.
TEST(Text, AnswersFormsHoldOnlyUtf8) {
    const std::string bad = "Bad\xFF\xFEUtf", fixed = "Bad\uFFFD\uFFFDUtf";
    EXPECT_EQ(csvField(bad), fixed);
    EXPECT_EQ(csvField("a,\xFF"), "\"a,\uFFFD\"");
    EXPECT_EQ(csvRecord({bad, "x\xC3"}), fixed + ",x\uFFFD\r\n");
    std::string line = "1,";
    appendCsvField(line, bad);
    EXPECT_EQ(line, "1," + fixed);
    EXPECT_EQ(jsonString(bad), "\"" + fixed + "\"");
    EXPECT_EQ(jsonString("\"\xE2\x82\n"), "\"\\\"\uFFFD\uFFFD\\n\"");
    EXPECT_EQ(htmlText("<\xFF>"), "&lt;\uFFFD&gt;");
    // Well-formed text outside ASCII is left alone.
    EXPECT_EQ(jsonString("\xC3\xA9\xF0\x9F\x98\x80"), "\"\xC3\xA9\xF0\x9F\x98\x80\"");
}

// JSON strings: the quote, the backslash and every control character
// escaped, whatever lies around them; appended, the same after what was there.
TEST(Text, JsonStringsEscapeQuotesBackslashesAndControls) {
    const struct {
        std::string text, json;
    } cases[] = {
        {"", "\"\""},
        {"plain text", "\"plain text\""},
        {"\"", "\"\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"\n\r\t", "\"\\n\\r\\t\""},
        {std::string("x\0y", 3), "\"x\\u0000y\""},
        {"\x01\x1F\x7F", "\"\\u0001\\u001f\x7F\""},
        {"say \"hi\"\tnow\\", "\"say \\\"hi\\\"\\tnow\\\\\""},
        {"\xC3\xA9\x02\xFF", "\"\xC3\xA9\\u0002\uFFFD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonString(c.text), c.json) << c.text;
        std::string out = "[1,";
        appendJsonString(out, c.text);
        EXPECT_EQ(out, "[1," + c.json) << c.text;
    }
}

TEST(Text, EveryWindows1252ByteHasOneCharacter) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string back;
    EXPECT_TRUE(utf8ToWindows1252(windows1252ToUtf8(all), back, Malformed::reject));
    EXPECT_EQ(back, all);
}

TEST(Text, SurrogatesWithoutTheirPartnerBecomeReplacementCharacters) {
    const char16_t high = 0xD83D, low = 0xDE00;
    const struct {
        std::u16string utf16;
        std::string_view utf8;
    } cases[] = {
        {{u'a', high, low, u'b'},
         "a\xF0\x9F\x98\x80"
         "b"sv},
        {{u'a', high, u'b'},
         "a\xEF\xBF\xBD"
         "b"sv},
        {{u'a', low, high}, "a\xEF\xBF\xBD\xEF\xBF\xBD"sv},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << show(c.utf8);
}

TEST(Text, FoldsLetterCaseOneToOne) {
    const struct {
        char32_t upper, lower;
    } cases[] = {
        {U'A', U'a'},           {U'\u00C9', U'\u00E9'}, {U'\u0178', U'\u00FF'},
        {U'\u0141', U'\u0142'}, {U'\u017D', U'\u017E'}, {U'\u03A3', U'\u03C3'},
        {U'\u0416', U'\u0436'}, {U'\u0401', U'\u0451'}, {U'\u00D7', U'\u00D7'},
        {U'\u0130', U'\u0130'}, {U'1', U'1'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foldCase(c.upper), c.lower) << static_cast<unsigned>(c.upper);
        EXPECT_EQ(foldCase(c.lower), c.lower) << static_cast<unsigned>(c.lower);
    }
}

}  // namespace
}  // namespace torvane::text

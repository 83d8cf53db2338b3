// The hive's text form: what is written, what a person may write, and that
// every name, kind and byte comes back exactly.

#include "platform/reg_text.h"

#include <gtest/gtest.h>

#include <string>

namespace torvane::reg {
namespace {

using namespace std::string_literals;

// Structural equality, names compared with their case.
void expectSameTree(const Key& a, const Key& b, const std::string& where = "root") {
    // Each level checks its own name and values, then calls itself for the children. `where` grows
    // into a path such as root\Software\Quennel, so a failure names the key it was found in.
    EXPECT_EQ(a.name(), b.name()) << where;
    // A fatal check, because the loop indexes both lists by the size of a's. It leaves only this
    // level, so the caller still goes on to the next child.
    ASSERT_EQ(a.values().size(), b.values().size()) << where;
    for (std::size_t i = 0; i < a.values().size(); ++i) {
        EXPECT_EQ(a.values()[i].name, b.values()[i].name) << where;
        EXPECT_EQ(a.values()[i].kind, b.values()[i].kind) << where << " " << a.values()[i].name;
        EXPECT_EQ(a.values()[i].data, b.values()[i].data) << where << " " << a.values()[i].name;
    }
    ASSERT_EQ(a.children().size(), b.children().size()) << where;
    // The two child lists are walked in step, so their order must match too. Only ita is tested
    // against the end, which is enough once the sizes are known to be equal.
    auto ita = a.children().begin();
    auto itb = b.children().begin();
    for (; ita != a.children().end(); ++ita, ++itb) {
        expectSameTree(*ita->second, *itb->second, where + "\\" + ita->second->name());
    }
}

// The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would never
// end.
std::string allBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

TEST(RegText, WritesTheReadableForm) {
    Key root;
    Key& quennel = root.childOrCreate("Software").childOrCreate("Quennel");
    // The s suffix keeps the written \0 as part of the data. Without it the string would stop at
    // the first NUL, and the value would lose its end mark.
    quennel.setValue("", 1, "default\0"s);
    quennel.setValue("server", 1, "db\\main \"A\"\0"s);
    // The number is stored low byte first, so 2a 00 00 00 is 0x0000002a and is written as
    // dword:0000002a.
    quennel.setValue("count", 4, "\x2a\0\0\0"s);
    quennel.setValue("blob", 3, "\x01\x02\xff"s);
    quennel.setValue("list", 7, "a\0\0"s);
    // Names and text are held as Windows-1252 bytes and written as UTF-8: e9 becomes c3 a9, and
    // 80, the euro sign, becomes e2 82 ac.
    quennel.setValue("caf\xe9", 1, "\x80uro\0"s);
    root.childOrCreate("Empty");

    // Values stay in the order they were set, while Empty comes before Software although it was
    // made later. A key without values still gets its section, or it would be lost on reading.
    EXPECT_EQ(writeHiveText(root, "HKEY_CURRENT_USER"),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Empty]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Quennel]\n"
              "@=\"default\"\n"
              "\"server\"=\"db\\\\main \\\"A\\\"\"\n"
              "\"count\"=dword:0000002a\n"
              "\"blob\"=hex:01,02,ff\n"
              "\"list\"=hex(7):61,00,00\n"
              "\"caf\xc3\xa9\"=\"\xe2\x82\xacuro\"\n"
              "\n");
}

TEST(RegText, EveryKindAndOddBytesComeBackExactly) {
    Key root;
    // The brackets inside the name must not end the section line early, and 81 is a byte to which
    // Windows-1252 gives no character.
    Key& key = root.childOrCreate("Odd \xe9\x8a\x81 ]Key[").childOrCreate("Inner \"quoted\"");
    const std::string bytes = allBytes();
    key.setValue("", 0, "");
    // This value and the next few have kind 1 but break the quoted form's rule of printable bytes
    // and one final NUL, so a quoted string could not give them back exactly.
    key.setValue("sz with nul inside", 1, "ab\0cd\0"s);
    key.setValue("sz without end", 1, "abc");
    key.setValue("sz empty", 1, "");
    key.setValue("sz only nul", 1, "\0"s);
    key.setValue("sz of control bytes", 1, "tab\there\r\n\0"s);
    key.setValue("sz undefined five", 1, "\x81\x8d\x8f\x90\x9d\0"s);
    key.setValue("sz latin", 1, "\xc0\xff\x80\x9f \\ \" ;\0"s);
    key.setValue("expand", 2, "%PATH%\0"s);
    key.setValue("binary all bytes", 3, bytes);
    key.setValue("dword", 4, "\xff\xff\xff\xff"s);
    // Two bytes are not a whole number: written as eight digits they would come back as four
    // bytes.
    key.setValue("dword short", 4, "\x01\x02"s);
    key.setValue("big endian", 5, "\x00\x00\x00\x01"s);
    key.setValue("multi", 7, "one\0two\0\0"s);
    key.setValue("qword", 11, "\x01\x02\x03\x04\x05\x06\x07\x08"s);
    // The kind is above the signed 32-bit range, so it has to survive as an unsigned number.
    key.setValue("odd kind", 0xDEADBEEF, "x");
    key.setValue("name \\ with \" and \xe9\x9d", 1, "v\0"s);
    // A value really named @ must stay apart from the default value, whose name is empty and which
    // is written as a bare @.
    key.setValue("@", 1, "not the default\0"s);
    root.childOrCreate("a").childOrCreate("b").childOrCreate("c");

    const std::string text = writeHiveText(root, "HKEY_LOCAL_MACHINE");
    std::string error;
    auto back = readHiveText(text, "HKEY_LOCAL_MACHINE", &error);
    ASSERT_TRUE(back) << error << "\n" << text;
    expectSameTree(root, *back);
    // Writing the tree that was read must give the same text again, so a load and save changes
    // nothing.
    EXPECT_EQ(writeHiveText(*back, "HKEY_LOCAL_MACHINE"), text);
}

TEST(RegText, LongByteListsContinueOnTheNextLine) {
    Key root;
    root.setValue("big", 3, std::string(1000, '\x5a'));
    const std::string text = writeHiveText(root, "HKEY_USERS");
    std::size_t longest = 0;
    for (std::size_t start = 0; start < text.size();) {
        // The walk relies on the last line ending in a newline too: find would otherwise give
        // npos, and end + 1 would wrap to 0.
        const std::size_t end = text.find('\n', start);
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    EXPECT_LE(longest, 80u);
    auto back = readHiveText(text, "HKEY_USERS");
    ASSERT_TRUE(back);
    expectSameTree(root, *back);
}

TEST(RegText, ReadsWhatAPersonWrites) {
    const std::string text =
        "\xEF\xBB\xBFREGEDIT4\r\n"
        "; settings typed by hand\r\n"
        "\r\n"
        "[hkey_current_user\\Software\\Quennel\\Torvane]\r\n"
        "  \"server\" = \"sql01\\\\crm\"  \r\n"
        "\"Port\"=DWORD:5a2\n"
        "\"key\"=HEX(2):25,\\\n"
        "    00\n"
        "@=\"\xc3\xa9t\xc3\xa9\"\n"
        "\"raw\"=hex:\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\quennel\\torvane]\n"
        "\"SERVER\"=\"sql02\"\n";
    std::string error;
    auto root = readHiveText(text, "HKEY_CURRENT_USER", &error);
    ASSERT_TRUE(root) << error;
    const Key* key = root->child("software");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->name(), "Software");  // the case first given
    key = key->child("QUENNEL");
    ASSERT_TRUE(key);
    key = key->child("torvane");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->name(), "Torvane");
    // Six names are given but five values remain, because the second section names the same key in
    // another case and its SERVER replaces server.
    ASSERT_EQ(key->values().size(), 5u);
    EXPECT_EQ(key->values()[0].name, "server");
    EXPECT_EQ(key->values()[0].data, "sql02\0"s);  // the later line wins
    EXPECT_EQ(key->value("port")->kind, 4u);
    // Fewer than eight digits are filled with zeros on the left: 5a2 is 0x000005a2, stored as a2
    // 05 00 00.
    EXPECT_EQ(key->value("port")->data, "\xa2\x05\0\0"s);
    EXPECT_EQ(key->value("key")->kind, 2u);
    EXPECT_EQ(key->value("key")->data, "%\0"s);
    // The reader turns each c3 a9 back into e9 and adds the final NUL that the quoted form leaves
    // out.
    EXPECT_EQ(key->value("")->data, "\xe9t\xe9\0"s);
    EXPECT_EQ(key->value("raw")->kind, 3u);
    EXPECT_EQ(key->value("raw")->data, "");
}

TEST(RegText, RefusesWhatItCannotReadFaithfully) {
    const std::string head = "REGEDIT4\n[HKEY_CURRENT_USER\\k]\n";
    const struct {
        const char* what;
        std::string text;
        const char* line;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER]\n", "line 1"},
        {"other header", "Windows Registry Editor Version 5.00\n", "line 1"},
        {"empty file", "", "line 0"},
        {"other hive", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\k]\n", "line 2"},
        {"deletion section", "REGEDIT4\n[-HKEY_CURRENT_USER\\k]\n", "line 2"},
        {"unclosed section", "REGEDIT4\n[HKEY_CURRENT_USER\\k\n", "line 2"},
        {"empty level", "REGEDIT4\n[HKEY_CURRENT_USER\\a\\\\b]\n", "line 2"},
        {"long level", "REGEDIT4\n[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n", "line 2"},
        {"value before key", "REGEDIT4\n\"a\"=\"b\"\n", "line 2"},
        {"unknown escape", head + "\"a\"=\"b\\n\"\n", "line 3"},
        {"unclosed quote", head + "\"a\"=\"b\n", "line 3"},
        {"missing equals", head + "\"a\" \"b\"\n", "line 3"},
        {"text after quote", head + "\"a\"=\"b\" c\n", "line 3"},
        {"value deletion", head + "\"a\"=-\n", "line 3"},
        {"dword too long", head + "\"a\"=dword:123456789\n", "line 3"},
        {"dword not hex", head + "\"a\"=dword:12g4\n", "line 3"},
        {"bad byte", head + "\"a\"=hex:01,2g\n", "line 3"},
        {"three digit byte", head + "\"a\"=hex:100\n", "line 3"},
        {"empty byte", head + "\"a\"=hex:01,,02\n", "line 3"},
        {"continued past end", head + "\"a\"=hex:01,\\\n", "line 3"},
        {"bad kind", head + "\"a\"=hex(x):01\n", "line 3"},
        {"stray line", head + "garbage\n", "line 3"},
        {"not utf-8", head + "\"a\"=\"\xe9\"\n", "line 3"},
        {"beyond windows-1252", head + "\"a\"=\"\xc4\x80\"\n", "line 3"},
        {"overlong utf-8", head + "\"a\"=\"\xc0\xa1\"\n", "line 3"},
        {"control in name", head + "\"a\tb\"=\"c\"\n", "line 3"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(readHiveText(c.text, "HKEY_CURRENT_USER", &error)) << c.what;
        // The message must begin with the line number. The string is new for each case, so an
        // earlier message cannot satisfy the check.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.what << ": " << error;
    }
}

TEST(RegText, TextDataIsPrintableBytesEndedByOneNul) {
    EXPECT_TRUE(isTextData("abc\0"s));
    EXPECT_TRUE(isTextData("\0"s));
    // Bytes above 7f count as printable when Windows-1252 has a character for them, and quotes and
    // backslashes count because the text form can escape them.
    EXPECT_TRUE(isTextData("\xe9\x80\xff \\\"\0"s));
    EXPECT_FALSE(isTextData(""));
    EXPECT_FALSE(isTextData("abc"));
    EXPECT_FALSE(isTextData("a\0b\0"s));
    EXPECT_FALSE(isTextData("a\tb\0"s));
    EXPECT_FALSE(isTextData("a\x7f\0"s));
    EXPECT_FALSE(isTextData("a\x81\0"s));
}

TEST(RegText, NamesCompareWithoutCase) {
    // Case pairs do not share one distance: e9 and c9 differ by 20 hex, 9a and 8a by 10, ff and 9f
    // by 60. The division and multiplication signs, f7 and d7, and the brackets are 20 apart yet
    // are no pair, so flipping one bit would not do.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"Software", "SOFTWARE", true},
        {"caf\xe9", "CAF\xc9", true},
        {"\x9a", "\x8a", true},
        {"\xff", "\x9f", true},
        {"\x9c\x9e", "\x8c\x8e", true},
        {"\xf7", "\xd7", false},
        {"a", "a ", false},
        {"[", "{", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sameName(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace torvane::reg

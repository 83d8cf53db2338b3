/*
 * Checks that a connection string is split into ordered key and value pairs, that values are found
 * by key, and that quoting a value and parsing it again gives the same value.
 */
#include "database/connection_string.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(ConnectionString, ParsesThePairsOfTheProgramsString) {
    Pairs pairs = parseConnectionString(
        "Provider=sqloledb;Data Source=srv\\inst;Initial Catalog=crm;User Id=sa;Password=pw");
    Pairs expected = {{"Provider", "sqloledb"},
                      {"Data Source", "srv\\inst"},
                      {"Initial Catalog", "crm"},
                      {"User Id", "sa"},
                      {"Password", "pw"}};
    EXPECT_EQ(pairs, expected);
    // Keys are found in any letter case, and a key that is absent gives an empty string, the same
    // as an empty value.
    EXPECT_EQ(connectionValue(pairs, "data source"), "srv\\inst");
    EXPECT_EQ(connectionValue(pairs, "PASSWORD"), "pw");
    EXPECT_EQ(connectionValue(pairs, "Missing"), "");
}

TEST(ConnectionString, ReadsQuotedAndPlainValues) {
    // Doubled quotes stand for one, blanks count only inside quotes or within a value, and a piece
    // without an equals sign is skipped.
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"Password=\"a;b\"", "a;b"},
        {"Password=\"say \"\"hi\"\"\"", "say \"hi\""},
        {"Password='it''s'", "it's"},
        {"Password=\" edge \"", " edge "},
        {"Password=  inner blanks kept", "inner blanks kept"},
        {"Password=", ""},
        {"  Password  =x", "x"},
        {"junk;Password=x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(connectionValue(parseConnectionString(c.text), "Password"), c.value) << c.text;
}

TEST(ConnectionString, QuotedValuesReadBackUnchanged) {
    const char* values[] = {"plain",  "a;b",     "a=b", "say \"hi\"", "it's", " lead",
                            "trail ", "{brace}", "",    "\"\"",       ";=;"};
    for (const char* v : values) {
        // The value stands between two other pairs, so a semicolon that escaped its quotes would
        // spoil Data Source as well.
        std::string text = "User Id=u;Password=" + quoteConnectionValue(v) + ";Data Source=s";
        Pairs pairs = parseConnectionString(text);
        EXPECT_EQ(connectionValue(pairs, "Password"), v) << text;
        EXPECT_EQ(connectionValue(pairs, "Data Source"), "s") << text;
    }
    // A plain value gets no quotes.
    EXPECT_EQ(quoteConnectionValue("plain"), "plain");
    EXPECT_EQ(quoteConnectionValue("a\"b;"), "\"a\"\"b;\"");
}

}  // namespace
}  // namespace torvane

/*
 * Checks the text of a user list entry in both directions: building it from last name, first name
 * and count, and cutting the names back out of the finished text. A NULL name looks the same as an
 * empty one there, so further tests cover the row's names kept beside the text. When those names
 * are given they decide the parts; without them the name text is split at its first blank.
 */
#include "visibility/user_list.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

const FieldValue kNull = Null{};
FieldValue text(const char* s) {
    return std::string(s);
}
// Takes int64_t so that a count beyond 32 bits, such as 1234567890123, reaches the entry whole.
FieldValue count(int64_t n) {
    return n;
}

// A NULL name is written as nothing while the blanks around it stay, so two NULL names and a count
// of 3 give two blanks, the colon and (3). The floating value 7.0 must print as 7, without
// decimals.
TEST(UserListEntry, NamesBlankSeparatorAndCount) {
    struct Case {
        FieldValue last, first, groups;
        const char* entry;
    };
    const Case cases[] = {
        {text("Smith"), text("Ann"), count(12), "Smith Ann : (12)"},
        {text("Van Dyke"), text("Ann"), count(3), "Van Dyke Ann : (3)"},
        {text("O'Brien"), text("Patrick"), count(1), "O'Brien Patrick : (1)"},
        {kNull, text("Ann"), count(3), " Ann : (3)"},
        {text("Smith"), kNull, count(3), "Smith  : (3)"},
        {kNull, kNull, count(3), "  : (3)"},
        {text("Lefèvre"), text("Zoë"), count(0), "Lefèvre Zoë : (0)"},
        {text("Big"), text("Count"), count(1234567890123), "Big Count : (1234567890123)"},
        {text("Float"), text("Count"), FieldValue(7.0), "Float Count : (7)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userListEntry(c.last, c.first, c.groups), c.entry);
    }
}

// The cut falls at the first separator, so a name that itself holds one is shortened to Odd and a
// blank. A colon with no blank before it does not count, and text without a separator gives an
// empty result.
TEST(NameTextOfEntry, UpToAndIncludingTheBlankBeforeTheSeparator) {
    struct Case {
        const char* entry;
        const char* nameText;
    };
    const Case cases[] = {
        {"Smith John : (3)", "Smith John "},
        {"Smith  : (3)", "Smith  "},
        {" Ann : (3)", " Ann "},
        {"  : (3)", "  "},
        {"Van Dyke Ann : (3)", "Van Dyke Ann "},
        {"Everybody", ""},
        {"", ""},
        {"Odd : (name) : (2)", "Odd "},
        {"No separator: (2)", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameTextOfEntry(c.entry), c.nameText) << '"' << c.entry << '"';
    }
    EXPECT_STREQ(kEverybody, "Everybody");
}

TEST(NameTextOfEntry, ReadsBackWhatTheEntryWrote) {
    EXPECT_EQ(nameTextOfEntry(userListEntry(text("Smith"), text("John"), count(3))), "Smith John ");
    EXPECT_EQ(nameTextOfEntry(userListEntry(text("Smith"), kNull, count(3))), "Smith  ");
    EXPECT_EQ(nameTextOfEntry(userListEntry(kNull, kNull, count(3))), "  ");
}

TEST(RowNames, NullAsEmptyAndMarked) {
    const RowNames names = rowNames(kNull, text("Ann"));
    EXPECT_EQ(names.last, "");
    EXPECT_TRUE(names.lastIsNull);
    EXPECT_EQ(names.first, "Ann");
    EXPECT_FALSE(names.firstIsNull);
    // The opposite case: an empty string is a value, so only the NULL first name is marked though
    // both texts are empty.
    const RowNames empty = rowNames(text(""), kNull);
    EXPECT_EQ(empty.last, "");
    EXPECT_FALSE(empty.lastIsNull);
    EXPECT_EQ(empty.first, "");
    EXPECT_TRUE(empty.firstIsNull);
}

// With the row's names each part is the name and one blank, which is also the
// cut of the name text wherever the last name holds no blank.
TEST(ChosenNames, TheEntrysOwnNamesOrElseTheCutOfItsText) {
    struct Case {
        const char* entry;
        std::optional<RowNames> names;
        const char* last;
        const char* first;
    };
    const Case cases[] = {
        {"Smith John : (3)", RowNames{"Smith", "John"}, "Smith ", "John "},
        {"De Souza Maria : (3)", RowNames{"De Souza", "Maria"}, "De Souza ", "Maria "},
        {"Van Dyke Ann Marie : (3)", RowNames{"Van Dyke", "Ann Marie"}, "Van Dyke ", "Ann Marie "},
        {"Smith  : (3)", RowNames{"Smith", ""}, "Smith ", " "},
        {"  : (3)", RowNames{"", ""}, " ", " "},
        {"De Souza Maria : (3)", std::nullopt, "De ", "Souza Maria "},
        {"Everybody", std::nullopt, "", ""},
        {"", std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        const NameParts parts = chosenNames(c.entry, c.names);
        EXPECT_EQ(parts.last, c.last) << '"' << c.entry << '"';
        EXPECT_EQ(parts.first, c.first) << '"' << c.entry << '"';
        // The row comes back only when one was passed in, which tells known names from a cut of
        // the text.
        EXPECT_EQ(parts.row.has_value(), c.names.has_value()) << '"' << c.entry << '"';
    }
}

// The two entries " Ann : (1)" of a NULL and an empty last name give the
// same parts; only the kept marks tell them apart.
TEST(ChosenNames, KeepWhichNamesWereNull) {
    const NameParts nullLast = chosenNames(" Ann : (1)", rowNames(kNull, text("Ann")));
    const NameParts emptyLast = chosenNames(" Ann : (1)", rowNames(text(""), text("Ann")));
    EXPECT_EQ(nullLast.last, emptyLast.last);
    EXPECT_EQ(nullLast.first, emptyLast.first);
    // Stops the test here if a row is absent, because the lines below dereference both.
    ASSERT_TRUE(nullLast.row && emptyLast.row);
    EXPECT_TRUE(nullLast.row->lastIsNull);
    EXPECT_FALSE(nullLast.row->firstIsNull);
    EXPECT_FALSE(emptyLast.row->lastIsNull);
    EXPECT_FALSE(emptyLast.row->firstIsNull);
}

}  // namespace
}  // namespace torvane

// The review's compact tables: the users' texts with their fields' ends, and
// the owners described, each found by id under the server's rules (letter
// case and trailing blanks ignored), a user's name read from the users.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "review/owners.h"
#include "review/user_table.h"

namespace torvane::review {
namespace {

// Checks two compact tables: one of users, and one of owners that reads a user's name from the
// first through a row number. The builder here fills the user table for both tests and calls
// shrinkToFit before handing it over, so the reads and searches run on the packed table. Its rows
// cover a full user, one with blank texts, one with a lower-case id and a trailing blank, and one
// with a long name. Both tables answer a search for an id not held with their own size.
std::shared_ptr<UserTable> someUsers() {
    auto users = std::make_shared<UserTable>();
    users->add("U1", "Adams", "Amy", "AADAMS", "N", true);
    users->add("U2", "", "", "", "", false);
    users->add("u3", "Brown ", "Bo", "", "R", true);
    // A length of 300 does not fit in eight bits, so a field end held too small would show as a
    // wrong name or a wrong code after it.
    users->add("U4", std::string(300, 'L'), "Long", "LONG", "M", true);
    users->shrinkToFit();
    return users;
}

TEST(UserTable, HoldsEachFieldAsAddedAndFindsIdsUnderTheServersRules) {
    const auto users = someUsers();
    ASSERT_EQ(users->size(), 4u);
    EXPECT_EQ(users->userid(0), "U1");
    EXPECT_EQ(users->lastname(0), "Adams");
    EXPECT_EQ(users->firstname(0), "Amy");
    EXPECT_EQ(users->usercode(0), "AADAMS");
    EXPECT_EQ(users->type(0), "N");
    EXPECT_TRUE(users->hasSecurityRow(0));
    EXPECT_EQ(users->lastname(1), "");
    EXPECT_EQ(users->type(1), "");
    EXPECT_FALSE(users->hasSecurityRow(1));
    EXPECT_EQ(users->lastname(2), "Brown ");
    EXPECT_EQ(users->lastname(3), std::string(300, 'L'));
    EXPECT_EQ(users->usercode(3), "LONG");

    // Place 4 is the table's size, meaning not found. "U0" and "U5" fall before and after the held
    // ids, and "U" is a prefix of them all.
    const struct {
        const char* id;
        std::size_t place;
    } cases[] = {{"U1", 0}, {"u1", 0}, {"U1  ", 0}, {"U2", 1}, {"U3", 2}, {"u3 ", 2},
                 {"U4", 3}, {"U0", 4}, {"U5", 4},   {"", 4},   {"U", 4}};
    for (const auto& c : cases) EXPECT_EQ(users->find(c.id), c.place) << '"' << c.id << '"';
}

TEST(OwnerNames, FindsEachOwnerByIdUnderTheServersRulesWhateverTheOrderAdded) {
    const auto users = someUsers();
    OwnerNames names;
    names.useUsers(users);
    names.add({Owner::Code, "T2", "", 1});
    names.addUser("U1", 0);
    names.add({Owner::Code, "T1", "Team One", 2});
    names.add({Owner::Everyone, "SYST00000001", "", 0});
    names.addUser("U3", 2);
    names.add({Owner::Nobody, "ZZ9", "", 0});
    // Already held under the server's rules: the first stays.
    names.add({Owner::Code, "t1 ", "another", 9});
    // Row 1 is the user without names, so had this replaced the first add, U1 would lose "Adams
    // Amy (AADAMS)". Eight adds leave six owners.
    names.addUser("u1", 1);
    ASSERT_EQ(names.size(), 6u);

    const struct {
        const char* id;
        Owner::Kind kind;
        const char* heldAs;
        const char* name;
        long grantedTo;
    } cases[] = {
        {"U1", Owner::User, "U1", "Adams Amy (AADAMS)", 0},
        {"u1 ", Owner::User, "U1", "Adams Amy (AADAMS)", 0},
        {"U3", Owner::User, "U3", "Brown Bo", 0},
        {"T1", Owner::Code, "T1", "Team One", 2},
        {"t1", Owner::Code, "T1", "Team One", 2},
        {"T2", Owner::Code, "T2", "", 1},
        {"syst00000001", Owner::Everyone, "SYST00000001", "", 0},
        {"ZZ9", Owner::Nobody, "ZZ9", "", 0},
    };
    for (const auto& c : cases) {
        const std::optional<Owner> o = names.find(c.id);
        ASSERT_TRUE(o.has_value()) << c.id;
        EXPECT_EQ(o->kind, c.kind) << c.id;
        EXPECT_EQ(o->id, c.heldAs) << c.id;
        EXPECT_EQ(o->name, c.name) << c.id;
        EXPECT_EQ(o->grantedTo, c.grantedTo) << c.id;
        EXPECT_TRUE(names.has(c.id)) << c.id;
        EXPECT_EQ(names.at(names.placeOf(c.id)).id, c.heldAs) << c.id;
    }
    // U2 is a row of the user table but was not added as an owner, so the search must not fall
    // through to the users.
    for (const char* absent : {"U2", "T3", "", "ZZ"}) {
        EXPECT_FALSE(names.find(absent).has_value()) << absent;
        EXPECT_EQ(names.placeOf(absent), names.size()) << absent;
    }
    // Held in the order of their ids.
    std::vector<std::string> order;
    for (std::size_t i = 0; i < names.size(); ++i) order.push_back(names.at(i).id);
    EXPECT_EQ(order, (std::vector<std::string>{"SYST00000001", "T1", "T2", "U1", "U3", "ZZ9"}));
    // ownerOrId names an id not held by the id alone.
    EXPECT_EQ(ownerOrId(names, "Q7").kind, Owner::Nobody);
    EXPECT_EQ(ownerOrId(names, "Q7").id, "Q7");
    EXPECT_EQ(ownerOrId(names, "t2").name, "");
    // The 1 is T2's own count, so the held owner came back and not one made from the id.
    EXPECT_EQ(ownerOrId(names, "t2").grantedTo, 1);
}

}  // namespace
}  // namespace torvane::review

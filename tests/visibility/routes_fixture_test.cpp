// The routes on the embedded engine against the small fixture. The expected
// rows were worked out by hand from fixture.sql, not taken from the code under
// test: which owner gives which route, and what a route is named after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visibility/routes.h"
#include "tests/visibility/fixture_db.h"

namespace torvane {
namespace {

using testing::SuiteDatabase;
using Rows = std::vector<std::string>;

class RoutesOnFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        db_ = std::make_unique<SuiteDatabase>(
            std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/fixture.sql", "routes");
    }
    static void TearDownTestSuite() { db_.reset(); }

    // "lastname|firstname|userid|family|name|route text", in the statement's order.
    static Rows routes(const RouteSelection& s) {
        Rows rows;
        forEachRoute(db_->conn(), routesQuery(s), [&](const RouteRow& r) {
            rows.push_back(r.lastname + "|" + r.firstname + "|" + r.userid + "|" + r.family + "|" +
                           r.name + "|" + routeText(r));
        });
        return rows;
    }

    static inline std::unique_ptr<SuiteDatabase> db_;
};

// Smith Ann's grants of her own id and of SYST00000001 give no team route.
TEST_F(RoutesOnFixture, OneUserByUsercode) {
    RouteSelection s;
    s.users = typedUserCondition("asmith");
    EXPECT_EQ(routes(s), (Rows{
                             "Smith|Ann|U6UJ9A000001|Account|East Accounts|team Sales East "
                             "(F6UJ9A000001)",
                             "Smith|Ann|U6UJ9A000001|Account|Key Accounts|own",
                             "Smith|Ann|U6UJ9A000001|Contact|All Contacts|everyone",
                             "Smith|Ann|U6UJ9A000001|Contact|East Contacts|team Sales East "
                             "(F6UJ9A000001)",
                             "Smith|Ann|U6UJ9A000001|Opportunity|Big Deals|team Sales East "
                             "(F6UJ9A000001)",
                             "Smith|Ann|U6UJ9A000001|Opportunity|Open Opportunities|everyone",
                         }));
}

// Jackson is granted another user's id: a team route named by that id. His
// own Big Deals and tbrown1's are one group with two routes.
TEST_F(RoutesOnFixture, AGrantOfAnotherUsersIdAndTwoRoutesToOneGroup) {
    RouteSelection s;
    s.users = typedUserCondition("Jackson Peter");
    EXPECT_EQ(routes(s), (Rows{
                             "Jackson|Peter|U6UJ9A000014|Contact|All Contacts|everyone",
                             "Jackson|Peter|U6UJ9A000014|Contact|Hot Leads|team U6UJ9A000010",
                             "Jackson|Peter|U6UJ9A000014|Opportunity|Big Deals|own",
                             "Jackson|Peter|U6UJ9A000014|Opportunity|Big Deals|team U6UJ9A000010",
                             "Jackson|Peter|U6UJ9A000014|Opportunity|Open Opportunities|everyone",
                         }));
}

// Who sees Big Deals, besides everyone: the owners, the team F6UJ9A000001's
// members and Jackson through tbrown1's id; the two Tom Browns apart.
TEST_F(RoutesOnFixture, ReverseLookupOfAGroupWithoutEveryone) {
    RouteSelection s;
    s.group = GroupKey{"opportunity", "BIG DEALS "};
    s.everyone = false;
    EXPECT_EQ(routes(s), (Rows{
                             "Brown|Tom|U6UJ9A000010|Opportunity|Big Deals|own",
                             "Brown|Tom|U6UJ9A000010|Opportunity|Big Deals|team Sales East "
                             "(F6UJ9A000001)",
                             "Brown|Tom|U6UJ9A000011|Opportunity|Big Deals|own",
                             "Jackson|Peter|U6UJ9A000014|Opportunity|Big Deals|own",
                             "Jackson|Peter|U6UJ9A000014|Opportunity|Big Deals|team U6UJ9A000010",
                             "Jones|Ann|U6UJ9A000003|Opportunity|Big Deals|team Sales East "
                             "(F6UJ9A000001)",
                             "Smith|Ann|U6UJ9A000001|Opportunity|Big Deals|team Sales East "
                             "(F6UJ9A000001)",
                         }));
}

// Support's blank description names it by its id; Ticket is no family; names
// sort without regard to letter case.
TEST_F(RoutesOnFixture, ABlankDescriptionNamesTheTeamByItsId) {
    RouteSelection s;
    s.users = typedUserCondition("SANDERSON");
    s.everyone = false;
    EXPECT_EQ(routes(s), (Rows{
                             "Anderson|Smith|U6UJ9A000002|Contact|aardvark prospects|own",
                             "Anderson|Smith|U6UJ9A000002|Contact|Support Contacts|team "
                             "F6UJ9A000002",
                         }));
}

TEST_F(RoutesOnFixture, TheEveryoneGroups) {
    Rows rows;
    for (auto rs = db_->conn().Execute(everyoneGroupsQuery()); !rs->atEOF(); rs->MoveNext())
        rows.push_back(testing::cellText(rs->Fields("family")) + "|" +
                       testing::cellText(rs->Fields("name")));
    EXPECT_EQ(rows, (Rows{"Contact|All Contacts", "Opportunity|Open Opportunities"}));
}

}  // namespace
}  // namespace torvane

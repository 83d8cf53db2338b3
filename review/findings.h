// The findings of an access review over the whole database, from the same
// routes as every other answer: groups nobody sees, stranded groups, the
// everyone groups, the widest groups reached through owners, name clashes,
// users who see nothing and users who see the most, and the counts behind
// them; every owner they name described once (review/owners.h). One walk
// over every user's routes (as `--all` makes it) plus three small
// statements, and a few on the keys' indexes for each owner named that is
// no user; what is held grows with the number of users and of groups, never
// with the number of routes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "database/database.h"
#include "review/owners.h"
#include "visibility/routes.h"

namespace torvane::review {

// Told how far the review has gone; returns false to stop it, which then
// throws Cancelled.
class ReviewProgress {
  public:
    virtual ~ReviewProgress() = default;
    virtual bool step(long done, long total) = 0;
};

struct Cancelled {};

struct ReviewOptions {
    // How many of the widest groups and of the users who see the most.
    int top = 20;
};

struct UserEntry {
    std::string userid, lastname, firstname, usercode, type;
    bool hasSecurityRow = false;
    long groupsSeen = 0;  // every group the user sees, the everyone groups included
};

// A group with its owners (the plugin rows' userid, one per owner under the
// server's rules; a NULL one is no owner and is left out, so a group may
// have none).
struct GroupEntry {
    std::string family, name;
    std::vector<std::string> owners;
};

struct StrandedGroup {
    GroupEntry group;
    // Everybody who sees it other than through everyone: retired or without a
    // security row.
    std::vector<UserEntry> users;
};

// A group by the users who reach it through its owners: their own id or a
// code granted to them. The everyone groups are listed apart.
struct WideGroup {
    GroupEntry group;
    long users = 0;
};

// Listed by usersSeeingSeveral, most first, then by family and name.
struct NameClash {
    GroupEntry group;
    // Users who see two or more of its rows through different owners, so see
    // one name twice (the everyone row counting as one owner).
    long usersSeeingSeveral = 0;
};

struct Count {
    std::string label;
    long count = 0;
};

struct Review {
    long users = 0, groups = 0;
    std::vector<GroupEntry> nobodySees;
    std::vector<StrandedGroup> stranded;
    // The groups owned by SYST00000001, every user's by design, by family and
    // name; each user counts.
    std::vector<GroupEntry> everyoneGroups;
    // The other groups by the users who reach them, worst first.
    std::vector<WideGroup> widest;
    std::vector<NameClash> nameClashes;
    std::vector<UserEntry> seeNothing;  // users of the seven listed types
    std::vector<UserEntry> seeMost;     // most first
    std::vector<Count> usersByType;     // the seven types in the list's order, then the others
    std::vector<Count> groupsByFamily;
    std::vector<Count> routesByKind;  // own, team, everyone (once per user and group)
    // Users by the number of groups they see, in the buckets of
    // kDistributionBuckets.
    std::vector<Count> distribution;
    // Every owner named above, each looked up once.
    OwnerNames owners;
};

// The distribution's buckets: the lowest count of each.
inline constexpr long kDistributionBuckets[] = {0,   1,   5,    10,   25,   50,   100,
                                                250, 500, 1000, 2500, 5000, 10000};

// The seven types of the user list's boxes, in their order.
inline constexpr const char* kListedTypes[] = {"N", "M", "C", "P", "V", "T", "R"};

// Runs the review on `conn`. `progress` hears the users done of all; a false
// answer stops it with Cancelled. Database failures raise.
Review runReview(Connection& conn, const ReviewOptions& options,
                 ReviewProgress* progress = nullptr);

// Retired: the type "R" under the server's rules.
bool isRetired(const UserEntry& user);

}  // namespace torvane::review

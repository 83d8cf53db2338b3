// The findings of an access review over the whole database, from the same
// routes as every other answer: groups nobody sees, stranded groups, the
// widest groups, name clashes, users who see nothing and users who see the
// most, and the counts behind them. One walk over every user's routes (as
// `--all` makes it) plus three small statements; what is held grows with
// the number of users and of groups, never with the number of routes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "database/database.h"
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
// server's rules).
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

struct WideGroup {
    std::string family, name;
    long users = 0;
    bool everyone = false;  // owned by SYST00000001, so every user's
};

// Listed by usersSeeingSeveral, most first, then by family and name.
struct NameClash {
    GroupEntry group;
    // Users who reach it through more than one owner, so see one name twice.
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
    std::vector<WideGroup> widest;  // worst first
    std::vector<NameClash> nameClashes;
    std::vector<UserEntry> seeNothing;  // users of the seven listed types
    std::vector<UserEntry> seeMost;     // most first
    std::vector<Count> usersByType;     // the seven types in the list's order, then the others
    std::vector<Count> groupsByFamily;
    std::vector<Count> routesByKind;  // own, team, everyone (once per user and group)
    // Users by the number of groups they see, in the buckets of
    // kDistributionBuckets.
    std::vector<Count> distribution;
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

// The findings of an access review over the whole database, from the same
// routes as every other answer: groups nobody sees, stranded groups, the
// everyone groups, the widest groups reached through owners, name clashes,
// users who see nothing and users who see the most, and the counts behind
// them; every owner they name described once (review/owners.h). One walk
// over every user's routes (as `--all` makes it), the groups' rows with their
// owners read in batches, two small statements, and a few on the keys'
// indexes for each owner named that is no user; what is held grows with the
// number of users, of groups and of the owners the findings name, never with
// the number of routes, and each owner's id is held once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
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
    // How many of the groups' rows are read at a time (all of a group's rows
    // come in one batch, however many): bounds what one statement holds.
    int groupRowBatch = 20000;
    // How many users are read at a time (the walk over their routes takes its
    // own batches).
    int userBatch = 20000;
};

struct UserEntry {
    std::string userid, lastname, firstname, usercode, type;
    bool hasSecurityRow = false;
    long groupsSeen = 0;  // every group the user sees, the everyone groups included
};

// The owners' ids of every group of a review: each id's spelling once, in
// one text (a review holds a few hundred thousand ids), and each group's
// owners as places in one list of them (millions of places).
struct OwnerPool {
    std::string text;                   // the spellings, one after another
    std::vector<std::uint32_t> ends;    // of each spelling in text
    std::vector<std::uint32_t> places;  // into the spellings, a group's together

    std::size_t spellings() const { return ends.size(); }
    std::string_view spelling(std::size_t i) const {
        const std::uint32_t from = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(from, ends[i] - from);
    }
    // Adds a spelling, returning its place.
    std::uint32_t add(std::string_view id);
};

// The owners' ids of a group as a list of texts: a range of the pool's
// places, so that a group's entry holds no list of its own.
class OwnerIds {
  public:
    using Pool = std::shared_ptr<const OwnerPool>;
    class const_iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string;
        const_iterator() = default;
        const_iterator(const OwnerPool* pool, const std::uint32_t* at) : pool_(pool), at_(at) {}
        std::string operator*() const { return std::string(pool_->spelling(*at_)); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }
        bool operator!=(const const_iterator& o) const { return at_ != o.at_; }

      private:
        const OwnerPool* pool_ = nullptr;
        const std::uint32_t* at_ = nullptr;
    };
    using value_type = std::string;
    using iterator = const_iterator;

    OwnerIds() = default;
    // The ids of the pool's places [from, to).
    OwnerIds(Pool pool, std::uint32_t from, std::uint32_t to)
        : pool_(std::move(pool)), from_(from), to_(to) {}

    std::size_t size() const { return to_ - from_; }
    bool empty() const { return to_ == from_; }
    std::string operator[](std::size_t i) const {
        return std::string(pool_->spelling(spellingAt(i)));
    }
    // The place of the ith id's spelling in the pool.
    std::uint32_t spellingAt(std::size_t i) const { return pool_->places[from_ + i]; }
    const_iterator begin() const {
        return pool_ ? const_iterator{pool_.get(), pool_->places.data() + from_} : const_iterator{};
    }
    const_iterator end() const {
        return pool_ ? const_iterator{pool_.get(), pool_->places.data() + to_} : const_iterator{};
    }

    friend bool operator==(const OwnerIds& a, const std::vector<std::string>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    Pool pool_;
    std::uint32_t from_ = 0, to_ = 0;
};

// A group with its owners (the plugin rows' userid, one per owner under the
// server's rules; a NULL one is no owner and is left out, so a group may
// have none).
struct GroupEntry {
    std::string family, name;
    OwnerIds owners;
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

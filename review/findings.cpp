#include "review/findings.h"

#include <algorithm>
#include <map>

#include "database/tsql_collation.h"
#include "visibility/user_list.h"

namespace torvane::review {

namespace {

struct GroupLess {
    bool operator()(const GroupKey& a, const GroupKey& b) const {
        const int f = tsqlCompare(a.family, b.family);
        return f != 0 ? f < 0 : tsqlCompare(a.name, b.name) < 0;
    }
};

struct TextLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return tsqlCompare(a, b) < 0;
    }
};

// What the walk learns of a group from its viewers.
struct GroupSeen {
    long viewers = 0;                   // users with a route other than everyone
    long active = 0;                    // of them, not retired and with a security row
    long several = 0;                   // of them, reaching it through more than one owner
    std::vector<std::size_t> inactive;  // while no active one is known: who
};

constexpr const char* kUsersQuery =
    "select ui.userid, ui.lastname, ui.firstname, us.usercode, us.type, us.userid as secid "
    "from sysdba.userinfo ui left outer join sysdba.usersecurity us on (us.userid = ui.userid) "
    "order by ui.userid";

// Every group's rows with their owners, as the routes pick groups.
constexpr const char* kGroupOwnersQuery =
    "select p.family, p.name, p.userid from sysdba.plugin p "
    "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
    "order by p.family, p.name, p.userid";

bool active(const UserEntry& u) {
    return u.hasSecurityRow && !isRetired(u);
}

// The first n of `all` by `before`, kept as they come without holding more.
template <class T, class Before>
void keepTop(std::vector<T>& top, std::size_t n, T item, Before before) {
    if (n == 0) return;
    if (top.size() == n && !before(item, top.back())) return;
    top.insert(std::upper_bound(top.begin(), top.end(), item, before), std::move(item));
    if (top.size() > n) top.pop_back();
}

}  // namespace

bool isRetired(const UserEntry& user) {
    return user.hasSecurityRow && tsqlCompare(user.type, "R") == 0;
}

Review runReview(Connection& conn, const ReviewOptions& options, ReviewProgress* progress) {
    Review review;
    std::vector<UserEntry> users;
    for (auto rs = conn.Execute(kUsersQuery); !rs->atEOF(); rs->MoveNext()) {
        UserEntry u;
        u.userid = fieldText(rs->Fields("userid"));
        // A second security row of one user would repeat the user.
        if (!users.empty() && tsqlCompare(users.back().userid, u.userid) == 0) continue;
        u.lastname = fieldText(rs->Fields("lastname"));
        u.firstname = fieldText(rs->Fields("firstname"));
        u.usercode = fieldText(rs->Fields("usercode"));
        u.type = fieldText(rs->Fields("type"));
        u.hasSecurityRow = !isNull(rs->Fields("secid"));
        users.push_back(std::move(u));
    }
    review.users = static_cast<long>(users.size());
    const long total = review.users + 2;
    const auto report = [&](long done) {
        if (progress && !progress->step(done, total)) throw Cancelled{};
    };
    report(0);

    std::vector<GroupKey> everyone;
    for (auto rs = conn.Execute(everyoneGroupsQuery()); !rs->atEOF(); rs->MoveNext())
        everyone.push_back({fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))});
    const auto isEveryoneGroup = [&](const GroupKey& g) {
        return std::binary_search(everyone.begin(), everyone.end(), g, GroupLess{});
    };

    // Every user's own and team routes, user by user and a user's groups in
    // order, so that a user's routes to one group come together.
    std::map<GroupKey, GroupSeen, GroupLess> seen;
    std::vector<long> distinct(users.size()), alsoEveryone(users.size());
    long own = 0, team = 0;
    std::size_t at = 0;
    bool inPair = false;
    GroupKey pairGroup;
    std::size_t pairUser = 0;
    long pairVias = 0;
    GroupSeen* pairSeen = nullptr;
    const auto endPair = [&] {
        if (inPair && pairVias > 1) ++pairSeen->several;
        inPair = false;
    };
    forEachRouteOfAllUsers(
        conn, false,
        [&](const RouteRow& r) {
            (r.route == Route::Own ? own : team) += 1;
            while (at < users.size() && tsqlCompare(users[at].userid, r.userid) < 0) ++at;
            if (at == users.size() || tsqlCompare(users[at].userid, r.userid) != 0) return;
            GroupKey g{r.family, r.name};
            if (inPair && pairUser == at && !GroupLess{}(pairGroup, g) &&
                !GroupLess{}(g, pairGroup)) {
                ++pairVias;
                return;
            }
            endPair();
            GroupSeen& s = seen[g];
            ++distinct[at];
            if (isEveryoneGroup(g)) ++alsoEveryone[at];
            ++s.viewers;
            if (active(users[at])) {
                ++s.active;
                std::vector<std::size_t>().swap(s.inactive);
            } else if (s.active == 0) {
                s.inactive.push_back(at);
            }
            inPair = true;
            pairGroup = std::move(g);
            pairUser = at;
            pairVias = 1;
            pairSeen = &s;
        },
        [&](long done) { report(done); });
    endPair();
    for (std::size_t i = 0; i < users.size(); ++i)
        users[i].groupsSeen = distinct[i] - alsoEveryone[i] + static_cast<long>(everyone.size());
    std::vector<long>().swap(distinct);
    std::vector<long>().swap(alsoEveryone);

    // The groups with their owners.
    const std::size_t top = options.top < 0 ? 0 : static_cast<std::size_t>(options.top);
    const auto wider = [](const WideGroup& a, const WideGroup& b) {
        if (a.users != b.users) return a.users > b.users;
        return GroupLess{}({a.family, a.name}, {b.family, b.name});
    };
    std::map<std::string, long, TextLess> families;
    std::vector<std::string> familyOrder;
    const auto endGroup = [&](GroupEntry& g) {
        ++review.groups;
        auto [f, added] = families.emplace(g.family, 0);
        if (added) familyOrder.push_back(g.family);
        ++f->second;
        const GroupKey key{g.family, g.name};
        const bool isEveryone = isEveryoneGroup(key);
        const auto s = seen.find(key);
        const GroupSeen* stats = s == seen.end() ? nullptr : &s->second;
        const long viewers = isEveryone ? review.users : stats ? stats->viewers : 0;
        if (!stats && !isEveryone) review.nobodySees.push_back(g);
        if (stats && stats->active == 0) {
            StrandedGroup st{g, {}};
            for (const auto u : stats->inactive) st.users.push_back(users[u]);
            review.stranded.push_back(std::move(st));
        }
        if (viewers > 0)
            keepTop(review.widest, top, WideGroup{g.family, g.name, viewers, isEveryone}, wider);
        if (g.owners.size() > 1)
            review.nameClashes.push_back({g, isEveryone ? (stats ? stats->viewers : 0)
                                             : stats    ? stats->several
                                                        : 0});
    };
    {
        std::optional<GroupEntry> group;
        for (auto rs = conn.Execute(kGroupOwnersQuery); !rs->atEOF(); rs->MoveNext()) {
            std::string family = fieldText(rs->Fields("family")),
                        name = fieldText(rs->Fields("name")),
                        owner = fieldText(rs->Fields("userid"));
            if (group && tsqlCompare(group->family, family) == 0 &&
                tsqlCompare(group->name, name) == 0) {
                if (tsqlCompare(group->owners.back(), owner) != 0)
                    group->owners.push_back(std::move(owner));
                continue;
            }
            if (group) endGroup(*group);
            group = GroupEntry{std::move(family), std::move(name), {std::move(owner)}};
        }
        if (group) endGroup(*group);
    }
    report(review.users + 1);

    // The users.
    const auto more = [](const UserEntry& a, const UserEntry& b) {
        if (a.groupsSeen != b.groupsSeen) return a.groupsSeen > b.groupsSeen;
        return tsqlCompare(a.userid, b.userid) < 0;
    };
    std::vector<Count> types;
    for (const char* t : kListedTypes) types.push_back({t, 0});
    long noSecurity = 0;
    review.distribution.clear();
    for (const long low : kDistributionBuckets) {
        (void)low;
        review.distribution.push_back({"", 0});
    }
    constexpr std::size_t kBuckets = std::size(kDistributionBuckets);
    for (std::size_t b = 0; b < kBuckets; ++b) {
        const long low = kDistributionBuckets[b];
        review.distribution[b].label =
            b + 1 == kBuckets ? std::to_string(low) + " or more"
            : kDistributionBuckets[b + 1] - 1 == low
                ? std::to_string(low)
                : std::to_string(low) + "-" + std::to_string(kDistributionBuckets[b + 1] - 1);
    }
    for (const auto& u : users) {
        bool listed = false;
        if (!u.hasSecurityRow) {
            ++noSecurity;
        } else {
            auto t = std::find_if(types.begin(), types.end(), [&](const Count& c) {
                return tsqlCompare(c.label, u.type) == 0;
            });
            listed =
                t != types.end() && t - types.begin() < static_cast<long>(std::size(kListedTypes));
            if (t == types.end()) t = types.insert(types.end(), {u.type, 0});
            ++t->count;
        }
        if (listed && u.groupsSeen == 0) review.seeNothing.push_back(u);
        if (u.groupsSeen > 0) keepTop(review.seeMost, top, u, more);
        std::size_t b = kBuckets - 1;
        while (b > 0 && u.groupsSeen < kDistributionBuckets[b]) --b;
        ++review.distribution[b].count;
    }
    std::sort(types.begin() + static_cast<long>(std::size(kListedTypes)), types.end(),
              [](const Count& a, const Count& b) { return tsqlCompare(a.label, b.label) < 0; });
    for (auto& t : types)
        if (t.label.empty()) t.label = "(no type)";
    types.push_back({"(no security row)", noSecurity});
    review.usersByType = std::move(types);
    for (const auto& f : familyOrder) review.groupsByFamily.push_back({f, families[f]});
    review.routesByKind = {{"own", own},
                           {"team", team},
                           {"everyone", review.users * static_cast<long>(everyone.size())}};
    report(total);
    return review;
}

}  // namespace torvane::review

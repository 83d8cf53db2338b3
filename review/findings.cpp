#include "review/findings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "database/tsql_collation.h"
#include "review/findings_reads.h"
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

// What the walk learns of a group from its viewers, in a vector sorted as
// the server sorts groups (there may be hundreds of thousands). Family and
// name are the group's first spelling, "family", NUL, "name", in one text
// held beside the slots; its first bytes are also kept in the slot, so that
// looking a route's group up and counting the route touch one line of
// memory for most groups.
struct alignas(64) GroupSlot {
    static constexpr std::size_t kHead = 35;
    std::int32_t viewers = 0;                 // users with a route other than everyone
    std::int32_t active = 0;                  // of them, not retired and with a security row
    std::int32_t several = 0;                 // of them, reaching it through more than one owner
    std::int32_t inactive = -1;               // while no active one is known: the list of who
    std::uint32_t at = 0, cut = 0, size = 0;  // in the text: family is [at, at + cut)
    bool everyone = false;                    // owned by SYST00000001
    char head[kHead] = {};                    // the spelling's first bytes
    std::string_view family(std::string_view text) const { return text.substr(at, cut); }
    std::string_view name(std::string_view text) const {
        return text.substr(at + cut + 1, size - cut - 1);
    }
    bool spelledAs(std::string_view text, std::string_view spelling) const {
        if (spelling.size() != size) return false;
        const std::size_t inHead = size < kHead ? size : kHead;
        return std::memcmp(head, spelling.data(), inHead) == 0 &&
               std::memcmp(text.data() + at + inHead, spelling.data() + inHead, size - inHead) == 0;
    }
};

// The slots by the very bytes their groups' rows were first spelled with:
// open addressing over one array of small entries, checked against the
// slot itself. Millions of routes are looked up here.
class SlotIndex {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    static std::uint64_t hashOf(std::string_view spelling) {
        return std::hash<std::string_view>{}(spelling);
    }

    explicit SlotIndex(std::size_t slots) {
        std::size_t size = 1024;
        while (size < slots * 2) size *= 2;
        table_.assign(size, Entry{});
        mask_ = size - 1;
    }

    void add(std::uint64_t h, std::uint32_t slot) {
        std::size_t i = h & mask_;
        while (table_[i].slot != 0) i = (i + 1) & mask_;
        table_[i] = {static_cast<std::uint32_t>(h >> 32), slot + 1};
    }

    // The slot whose spelling `isSpelling` accepts, among those filed under `h`.
    template <class IsSpelling>
    std::uint32_t find(std::uint64_t h, IsSpelling isSpelling) const {
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Entry& e = table_[i];
            if (e.slot == 0) return kNone;
            if (e.tag == tag && isSpelling(e.slot - 1)) return e.slot - 1;
        }
    }

  private:
    struct Entry {
        std::uint32_t tag = 0, slot = 0;  // slot: its place plus one, 0 when free
    };
    std::vector<Entry> table_;
    std::size_t mask_ = 0;
};

// Texts already held, by their very bytes: open addressing over one array
// of small entries, each checked against the text it names, grown as texts
// are added (a review holds an id for each of a few hundred thousand owners).
class SpellingIndex {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    static std::uint64_t hashOf(std::string_view text) {
        return std::hash<std::string_view>{}(text);
    }

    // The text `isText` accepts among those filed under `h`.
    template <class IsText>
    std::uint32_t find(std::uint64_t h, IsText isText) const {
        if (table_.empty()) return kNone;
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Entry& e = table_[i];
            if (e.at == 0) return kNone;
            if (e.tag == tag && isText(e.at - 1)) return e.at - 1;
        }
    }

    // Files text `at` under `h`; `hashAt` gives the hash of a text held, for
    // when the table grows.
    template <class HashAt>
    void add(std::uint64_t h, std::uint32_t at, HashAt hashAt) {
        if ((held_ + 1) * 2 > table_.size()) {
            std::vector<Entry> was;
            was.swap(table_);
            table_.assign(was.empty() ? 1024 : was.size() * 2, Entry{});
            mask_ = table_.size() - 1;
            for (const Entry& e : was)
                if (e.at != 0) place(hashAt(e.at - 1), e.at - 1);
        }
        place(h, at);
        ++held_;
    }

    void swap(SpellingIndex& other) noexcept {
        table_.swap(other.table_);
        std::swap(mask_, other.mask_);
        std::swap(held_, other.held_);
    }

  private:
    struct Entry {
        std::uint32_t tag = 0, at = 0;  // at: the text's place plus one, 0 when free
    };
    void place(std::uint64_t h, std::uint32_t at) {
        std::size_t i = h & mask_;
        while (table_[i].at != 0) i = (i + 1) & mask_;
        table_[i] = {static_cast<std::uint32_t>(h >> 32), at + 1};
    }
    std::vector<Entry> table_;
    std::size_t mask_ = 0, held_ = 0;
};

bool sameBytes(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

bool active(const UserTable& users, std::size_t i) {
    return users.hasSecurityRow(i) && tsqlCompare(users.type(i), "R") != 0;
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

std::uint32_t OwnerPool::add(std::string_view id) {
    if (text.size() + id.size() > UINT32_MAX)
        throw std::length_error("The owners' ids are too long to review.");
    text += id;
    ends.push_back(static_cast<std::uint32_t>(text.size()));
    return static_cast<std::uint32_t>(ends.size() - 1);
}

bool isRetired(const UserEntry& user) {
    return user.hasSecurityRow && tsqlCompare(user.type, "R") == 0;
}

Review runReview(Connection& conn, const ReviewOptions& options, ReviewProgress* progress) {
    Review review;
    const auto table = std::make_shared<const UserTable>(readUsers(conn, options.userBatch));
    const UserTable& users = *table;
    review.users = static_cast<long>(users.size());
    const long total = review.users + 2;
    const auto report = [&](long done) {
        if (progress && !progress->step(done, total)) throw Cancelled{};
    };
    report(0);

    std::vector<GroupKey> everyone;
    for (auto rs = conn.Execute(everyoneGroupsQuery()); !rs->atEOF(); rs->MoveNext())
        everyone.push_back({fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))});
    const auto isEveryoneAt = [&](std::string_view family, std::string_view name) {
        const auto at =
            std::lower_bound(everyone.begin(), everyone.end(), std::pair{family, name},
                             [](const GroupKey& g, const auto& key) {
                                 const int f = tsqlCompare(g.family, key.first);
                                 return f != 0 ? f < 0 : tsqlCompare(g.name, key.second) < 0;
                             });
        return at != everyone.end() && tsqlCompare(at->family, family) == 0 &&
               tsqlCompare(at->name, name) == 0;
    };

    // The groups, then every user's own and team routes, user by user and a
    // user's groups in order, so that a user's routes to one group come
    // together and the groups' slots are met in ascending order.
    std::vector<GroupSlot> slots;
    // The owners' ids as spelled, each spelling once: a few hundred thousand
    // ids own millions of rows.
    auto pool = std::make_shared<OwnerPool>();
    SpellingIndex ownerIdAt;
    // Of slot i, ownerList[ownerAt[i], ownerAt[i + 1]): one per id under the
    // server's rules.
    std::vector<std::uint32_t>& ownerList = pool->places;
    // Sized once: grown by doubling, the list and its copy were the largest
    // thing the review held for a moment (two million places at 200 000
    // users).
    ownerList.reserve(static_cast<std::size_t>(std::max(0L, countGroupRows(conn))));
    std::vector<std::uint32_t> ownerAt;
    std::string spellings;  // the slots' family and name
    {
        const auto compareGroup = [&](const GroupSlot& slot, std::string_view family,
                                      std::string_view name) {
            const std::string_view text = spellings;
            if (const int f = tsqlCompare(slot.family(text), family)) return f;
            return tsqlCompare(slot.name(text), name);
        };
        const auto endSlot = [&] {
            const auto from = ownerList.begin() + static_cast<long>(ownerAt.back());
            const auto idLess = [&](std::uint32_t x, std::uint32_t y) {
                return tsqlCompare(pool->spelling(x), pool->spelling(y)) < 0;
            };
            const auto idSame = [&](std::uint32_t x, std::uint32_t y) {
                return x == y || tsqlCompare(pool->spelling(x), pool->spelling(y)) == 0;
            };
            std::stable_sort(from, ownerList.end(), idLess);
            ownerList.erase(std::unique(from, ownerList.end(), idSame), ownerList.end());
        };
        const auto idOf = [&](std::string_view id) {
            const std::uint64_t h = SpellingIndex::hashOf(id);
            const std::uint32_t known = ownerIdAt.find(
                h, [&](std::uint32_t i) { return sameBytes(pool->spelling(i), id); });
            if (known != SpellingIndex::kNone) return known;
            const std::uint32_t added = pool->add(id);
            ownerIdAt.add(h, added, [&](std::uint32_t i) {
                return SpellingIndex::hashOf(pool->spelling(i));
            });
            return added;
        };
        std::string spelling;
        forEachGroupRow(
            conn, options.groupRowBatch,
            [&](std::string_view family, std::string_view name, const std::string_view* ownerId) {
                // A NULL owner is nobody's row: no owner to list, no route to it.
                const bool ownerless = ownerId == nullptr;
                const std::string_view owner = ownerless ? std::string_view() : *ownerId;
                if (!slots.empty() && compareGroup(slots.back(), family, name) == 0) {
                    if (!ownerless) ownerList.push_back(idOf(owner));
                    return;
                }
                if (!slots.empty()) endSlot();
                spelling.assign(family);
                spelling += '\0';
                spelling += name;
                GroupSlot& slot = slots.emplace_back();
                slot.at = static_cast<std::uint32_t>(spellings.size());
                slot.cut = static_cast<std::uint32_t>(family.size());
                slot.size = static_cast<std::uint32_t>(spelling.size());
                std::memcpy(slot.head, spelling.data(),
                            std::min(spelling.size(), GroupSlot::kHead));
                spellings += spelling;
                ownerAt.push_back(static_cast<std::uint32_t>(ownerList.size()));
                if (!ownerless) ownerList.push_back(idOf(owner));
            });
        if (!slots.empty()) endSlot();
        ownerAt.push_back(static_cast<std::uint32_t>(ownerList.size()));
    }
    SpellingIndex().swap(ownerIdAt);
    pool->text.shrink_to_fit();
    pool->ends.shrink_to_fit();
    slots.shrink_to_fit();
    // A copy only for much room left (rows added since they were counted
    // would have grown it).
    if (ownerList.capacity() - ownerList.size() > ownerList.size() / 8) ownerList.shrink_to_fit();
    spellings.shrink_to_fit();
    {
        const std::string_view text = spellings;
        for (auto& slot : slots) slot.everyone = isEveryoneAt(slot.family(text), slot.name(text));
    }
    const auto compareGroup = [&](const GroupSlot& slot, std::string_view family,
                                  std::string_view name) {
        const std::string_view text = spellings;
        if (const int f = tsqlCompare(slot.family(text), family)) return f;
        return tsqlCompare(slot.name(text), name);
    };
    const auto slotOf = [&](std::size_t from, std::string_view family,
                            std::string_view name) -> std::size_t {
        // Past the previous slot first: a user's groups come in ascending order.
        auto begin = slots.begin();
        if (from < slots.size() && compareGroup(slots[from], family, name) < 0)
            begin += static_cast<long>(from) + 1;
        const auto at = std::lower_bound(begin, slots.end(), std::pair{family, name},
                                         [&](const GroupSlot& s, const auto& key) {
                                             return compareGroup(s, key.first, key.second) < 0;
                                         });
        if (at == slots.end() || compareGroup(*at, family, name) != 0) return slots.size();
        return static_cast<std::size_t>(at - slots.begin());
    };

    SlotIndex index(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const GroupSlot& g = slots[i];
        index.add(SlotIndex::hashOf(std::string_view(spellings).substr(g.at, g.size)),
                  static_cast<std::uint32_t>(i));
    }
    // A route spelling a group otherwise than its rows first read (letter
    // case, trailing blanks): found once under the server's rules, then known.
    std::unordered_map<std::string, std::uint32_t> otherSpellings;

    // Whether each user counts as active, decided once rather than per route.
    std::vector<char> activeUser(users.size());
    for (std::size_t i = 0; i < users.size(); ++i) activeUser[i] = active(users, i) ? 1 : 0;
    std::vector<std::vector<std::uint32_t>> inactiveLists;
    // Of each user: the groups seen other than the everyone groups.
    std::vector<std::uint32_t> others(users.size());
    long own = 0, team = 0;
    // The route before: its user's id as spelled, whether that is a user of
    // the list (users[at]), and its group as spelled, which the next routes
    // are compared with rather than with the slot's text.
    std::string rowUser, pairFamily, pairName, spelling;
    bool userKnown = false, pairOpen = false;
    std::size_t at = 0, slot = slots.size(), pairUser = users.size();
    // The pair's routes, and of them those through an owner other than
    // SYST00000001: every user has the everyone row of an everyone group, so
    // one more owner of it there makes two rows of the name, while a route
    // through SYST00000001 itself (its own user's) is that same row again.
    long pairVias = 0, pairOthers = 0;
    const auto endPair = [&] {
        if (slot < slots.size() && (slots[slot].everyone ? pairOthers > 0 : pairVias > 1))
            ++slots[slot].several;
        pairVias = 0;
        pairOthers = 0;
    };
    const auto viaOther = [](std::string_view via) {
        return !sameBytes(via, kEveryoneOwner) && tsqlCompare(via, kEveryoneOwner) != 0;
    };
    forEachRouteOfAllUsers(
        conn, false,
        [&](const RouteRow& r) {
            (r.route == Route::Own ? own : team) += 1;
            if (!sameBytes(rowUser, r.userid)) {
                rowUser.assign(r.userid);
                while (at < users.size() && tsqlCompare(users.userid(at), r.userid) < 0) ++at;
                userKnown = at < users.size() && tsqlCompare(users.userid(at), r.userid) == 0;
            }
            if (!userKnown) return;
            if (pairOpen && pairUser == at &&
                ((sameBytes(pairFamily, r.family) && sameBytes(pairName, r.name)) ||
                 (tsqlCompare(pairFamily, r.family) == 0 && tsqlCompare(pairName, r.name) == 0))) {
                ++pairVias;
                if (viaOther(r.viaId)) ++pairOthers;
                return;
            }
            endPair();
            spelling.assign(r.family);
            spelling += '\0';
            spelling += r.name;
            if (const auto known = index.find(
                    SlotIndex::hashOf(spelling),
                    [&](std::uint32_t i) { return slots[i].spelledAs(spellings, spelling); });
                known != SlotIndex::kNone) {
                slot = known;
            } else if (const auto other = otherSpellings.find(spelling);
                       other != otherSpellings.end()) {
                slot = other->second;
            } else {
                slot = slotOf(pairUser == at && pairOpen ? slot : slots.size(), r.family, r.name);
                if (slot < slots.size())
                    otherSpellings.emplace(spelling, static_cast<std::uint32_t>(slot));
            }
            pairFamily.assign(r.family);
            pairName.assign(r.name);
            pairOpen = true;
            pairUser = at;
            pairVias = 1;
            pairOthers = viaOther(r.viaId) ? 1 : 0;
            if (slot == slots.size()) return;
            GroupSlot& s = slots[slot];
            if (!s.everyone) ++others[at];
            ++s.viewers;
            if (activeUser[at]) {
                ++s.active;
                if (s.inactive >= 0)
                    std::vector<std::uint32_t>().swap(
                        inactiveLists[static_cast<std::size_t>(s.inactive)]);
            } else if (s.active == 0) {
                if (s.inactive < 0) {
                    s.inactive = static_cast<std::int32_t>(inactiveLists.size());
                    inactiveLists.emplace_back();
                }
                inactiveLists[static_cast<std::size_t>(s.inactive)].push_back(
                    static_cast<std::uint32_t>(at));
            }
        },
        [&](long done) { report(done); }, kRouteBatchSize, ViaNames::NotWanted);
    endPair();
    // Every user sees every everyone group.
    const auto groupsSeen = [&](std::size_t i) {
        return static_cast<long>(others[i]) + static_cast<long>(everyone.size());
    };

    // The findings of each group.
    const std::size_t top = options.top < 0 ? 0 : static_cast<std::size_t>(options.top);
    const auto wider = [](const WideGroup& a, const WideGroup& b) {
        if (a.users != b.users) return a.users > b.users;
        return GroupLess{}({a.group.family, a.group.name}, {b.group.family, b.group.name});
    };
    // Whether a group of `users` would enter the widest, before its entry
    // (and its owners) is made.
    const auto entersWidest = [&](long users, std::string_view family, std::string_view name) {
        if (top == 0) return false;
        if (review.widest.size() < top) return true;
        const WideGroup& last = review.widest.back();
        if (users != last.users) return users > last.users;
        const int f = tsqlCompare(family, last.group.family);
        return f != 0 ? f < 0 : tsqlCompare(name, last.group.name) < 0;
    };
    std::map<std::string, long, TextLess> families;
    std::vector<std::string> familyOrder;
    const std::string_view text = spellings;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const GroupSlot& slot = slots[i];
        GroupEntry g{std::string(slot.family(text)), std::string(slot.name(text)),
                     OwnerIds(pool, ownerAt[i], ownerAt[i + 1])};
        ++review.groups;
        auto [f, added] = families.emplace(g.family, 0);
        if (added) familyOrder.push_back(g.family);
        ++f->second;
        const bool isEveryone = slot.everyone;
        const GroupSlot* stats = slot.viewers > 0 ? &slot : nullptr;
        if (!stats && !isEveryone) review.nobodySees.push_back(g);
        if (stats && stats->active == 0) {
            StrandedGroup st{g, {}};
            if (stats->inactive >= 0)
                for (const auto u : inactiveLists[static_cast<std::size_t>(stats->inactive)])
                    st.users.push_back(userEntry(users, u, groupsSeen(u)));
            review.stranded.push_back(std::move(st));
        }
        if (isEveryone)
            review.everyoneGroups.push_back({g.family, g.name, {}});
        else if (stats && entersWidest(stats->viewers, g.family, g.name))
            keepTop(review.widest, top, WideGroup{g, stats->viewers}, wider);
        if (g.owners.size() > 1)
            review.nameClashes.push_back({std::move(g), stats ? stats->several : 0});
    }
    std::vector<GroupSlot>().swap(slots);
    std::string().swap(spellings);
    std::vector<std::uint32_t>().swap(ownerAt);
    // The clashes someone meets first, most users first; latent ones after.
    std::stable_sort(review.nameClashes.begin(), review.nameClashes.end(),
                     [](const NameClash& a, const NameClash& b) {
                         return a.usersSeeingSeveral > b.usersSeeingSeveral;
                     });
    report(review.users + 1);

    // The owners the findings name, each described once: a user from the
    // users read above, anything else from its rows.
    {
        // The ids the findings name, each spelling once by its place in the
        // pool: a large review names a few hundred thousand owners millions
        // of times. Ids equal under the server's rules are described once, as
        // the first spelling read.
        std::vector<char> named(pool->spellings());
        const auto take = [&](const GroupEntry& g) {
            for (std::size_t i = 0; i < g.owners.size(); ++i) named[g.owners.spellingAt(i)] = 1;
        };
        for (const auto& g : review.nobodySees) take(g);
        for (const auto& st : review.stranded) take(st.group);
        for (const auto& w : review.widest) take(w.group);
        for (const auto& c : review.nameClashes) take(c.group);
        std::vector<std::uint32_t> places;
        for (std::size_t i = 0; i < named.size(); ++i)
            if (named[i]) places.push_back(static_cast<std::uint32_t>(i));
        std::vector<char>().swap(named);
        std::stable_sort(places.begin(), places.end(), [&](std::uint32_t x, std::uint32_t y) {
            return tsqlCompare(pool->spelling(x), pool->spelling(y)) < 0;
        });
        places.erase(std::unique(places.begin(), places.end(),
                                 [&](std::uint32_t x, std::uint32_t y) {
                                     return tsqlCompare(pool->spelling(x), pool->spelling(y)) == 0;
                                 }),
                     places.end());
        // Their ids, and room for the names of the few that are no user.
        std::size_t bytes = 0;
        for (const std::uint32_t p : places) bytes += pool->spelling(p).size();
        review.owners.reserve(places.size(), bytes + bytes / 8);
        review.owners.useUsers(table);
        for (const std::uint32_t p : places) {
            const std::string_view id = pool->spelling(p);
            const std::size_t user = users.find(id);
            if (tsqlCompare(id, kEveryoneOwner) != 0 && user < users.size()) {
                review.owners.addUser(id, user);
            } else {
                review.owners.add(describeOwner(conn, std::string(id)));
            }
        }
    }

    // The users.
    const auto more = [](const UserEntry& a, const UserEntry& b) {
        if (a.groupsSeen != b.groupsSeen) return a.groupsSeen > b.groupsSeen;
        return tsqlCompare(a.userid, b.userid) < 0;
    };
    // Whether user i would enter the users who see the most, before its
    // entry is made.
    const auto entersSeeMost = [&](std::size_t i) {
        if (top == 0) return false;
        if (review.seeMost.size() < top) return true;
        const UserEntry& last = review.seeMost.back();
        if (groupsSeen(i) != last.groupsSeen) return groupsSeen(i) > last.groupsSeen;
        return tsqlCompare(users.userid(i), last.userid) < 0;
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
    for (std::size_t i = 0; i < users.size(); ++i) {
        const long seen = groupsSeen(i);
        bool listed = false;
        if (!users.hasSecurityRow(i)) {
            ++noSecurity;
        } else {
            const std::string_view type = users.type(i);
            auto t = std::find_if(types.begin(), types.end(),
                                  [&](const Count& c) { return tsqlCompare(c.label, type) == 0; });
            listed =
                t != types.end() && t - types.begin() < static_cast<long>(std::size(kListedTypes));
            if (t == types.end()) t = types.insert(types.end(), {std::string(type), 0});
            ++t->count;
        }
        if (listed && seen == 0) review.seeNothing.push_back(userEntry(users, i, seen));
        if (seen > 0 && entersSeeMost(i))
            keepTop(review.seeMost, top, userEntry(users, i, seen), more);
        std::size_t b = kBuckets - 1;
        while (b > 0 && seen < kDistributionBuckets[b]) --b;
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

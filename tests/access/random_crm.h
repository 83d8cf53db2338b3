// A CRM database made at random, change by change, from a seed, for
// histories recorded day by day: grants given and taken back, users retired
// and reinstated and renamed, groups moved to other owners, renamed in letter
// case, created and removed, codes described otherwise; names that differ only
// in letter case or trailing blanks, NULL and empty, owners that are no one.
#pragma once

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/history/fake_history.h"
#include "visibility/routes.h"

namespace torvane::testing {

// Builds a small CRM in memory as ready-made SQL value lists and alters it one random step at a
// time. The constructor fills the tables, change() makes one step, and rows() copies the present
// state out for recording, so a caller alternates the last two to get a history. Every choice is
// drawn from the caller's generator, held by reference: it must outlive this object, and drawing
// from it elsewhere between calls changes what follows. Rows are keyed by id, so a change replaces
// a row in place.
struct RandomCrm {
    std::map<std::string, std::string> users, security, codes, plugins;
    std::set<std::pair<std::string, std::string>> rights;

    // `awkward`: last names also NULL or empty, and bytes that are not UTF-8
    // in names, last names and descriptions.
    explicit RandomCrm(std::mt19937& rng, bool awkward = false) : rng_(rng), awkward_(awkward) {
        for (int i = 1; i <= 12; ++i) {
            const std::string id = "U" + std::to_string(100 + i);
            users[id] = userRow(id, lastName(), pick(kFirst));
            // U107 gets no usersecurity row, and change() redraws types of existing rows only, so
            // this user stays without one for the whole history.
            if (i != 7) security[id] = securityRow(id, pick(kTypes));
        }
        for (int i = 1; i <= 5; ++i)
            codes["T" + std::to_string(i)] = codeRow("T" + std::to_string(i), description());
        // Users and codes must be there by now: owner() picks among their ids, and a pick from an
        // empty list has no valid index.
        for (int i = 0; i < 16; ++i) addPlugin();
        // The set drops a pair drawn twice, so there may be fewer than 14 grants.
        for (int i = 0; i < 14; ++i) rights.insert({pick(ids(users)), pick(ids(codes))});
    }

    // Each of the seven kinds is equally likely. A step can leave the data as it was, for instance
    // when the grant drawn is already held or the same type is drawn again.
    void change() {
        switch (std::uniform_int_distribution<int>(0, 6)(rng_)) {
            case 0:
                rights.insert({pick(ids(users)), pick(ids(codes))});
                break;
            case 1:
                // Without the check for empty, index(0) would ask for a range ending at 0 - 1,
                // which wraps round to the largest size_t.
                if (!rights.empty()) rights.erase(std::next(rights.begin(), index(rights.size())));
                break;
            case 2: {
                const std::string id = pick(ids(security));
                security[id] = securityRow(id, pick(kTypes));
                break;
            }
            case 3: {
                const std::string id = pick(ids(users));
                users[id] = userRow(id, lastName(), pick(kFirst));
                break;
            }
            case 4: {
                const std::string id = pick(ids(plugins));
                plugins[id] = pluginRow(id, pick(kFamilies), groupName(), owner());
                break;
            }
            case 5:
                // The new group gets a fresh id, so it is a different row even if its name and
                // family match the one removed. One goes and one comes, which keeps the number of
                // groups at 16.
                if (plugins.size() > 4) plugins.erase(pick(ids(plugins)));
                addPlugin();
                break;
            case 6: {
                const std::string id = pick(ids(codes));
                codes[id] = codeRow(id, description());
                break;
            }
        }
    }

    CrmRows rows() const {
        CrmRows r;
        for (const auto& [id, row] : users) r.userinfo.push_back(row);
        for (const auto& [id, row] : security) r.usersecurity.push_back(row);
        for (const auto& [id, row] : codes) r.seccodes.push_back(row);
        for (const auto& [id, row] : plugins) r.plugin.push_back(row);
        for (const auto& [who, code] : rights)
            r.secrights.push_back("('" + who + "', '" + code + "')");
        return r;
    }

    std::vector<std::string> userIds() const { return ids(users); }

  private:
    static constexpr const char* kLast[] = {"Adams", "Baker", "Cole", "adams", "De Souza", "Eve"};
    static constexpr const char* kFirst[] = {"Amy", "Bob", "Cy", "amy"};
    static constexpr const char* kTypes[] = {"N", "R", "C", "n", "W"};
    // The quotes are doubled here because codeRow() puts the text between quotes as it stands.
    static constexpr const char* kDescs[] = {"Sales", "Support", "sales", "Team ''A''"};
    static constexpr const char* kFamilies[] = {"Account", "Contact", "Opportunity", "Ticket"};
    // The word NULL becomes an SQL NULL in literal(), while the empty text stays an empty string.
    static constexpr const char* kNames[] = {"Key", "key", "KEY ", "Deals", "Mine", "", "NULL"};

    static constexpr const char* kAwkwardLast[] = {"Adams", "adams",          "Cole  ",        "",
                                                   "NULL",  "Bad\xFF\xFEUtf", "Bad\xFE\xFFUtf"};
    static constexpr const char* kAwkwardDescs[] = {"Sales", "Caf\xE9", "caf\xC9", "",
                                                    "Team ''A'' "};
    static constexpr const char* kAwkwardNames[] = {
        "Key", "key", "KEY ", "Deals", "", "NULL", "K\xFF", "k\xFE", "Bad\xFF list", "D\xC3"};

    std::string lastName() { return awkward_ ? pick(kAwkwardLast) : pick(kLast); }
    std::string description() { return awkward_ ? pick(kAwkwardDescs) : pick(kDescs); }
    std::string groupName() { return awkward_ ? pick(kAwkwardNames) : pick(kNames); }

    template <std::size_t N>
    std::string pick(const char* const (&from)[N]) {
        return from[index(N)];
    }
    std::string pick(const std::vector<std::string>& from) { return from[index(from.size())]; }
    // A uniform position from 0 to n - 1; n must be at least 1.
    std::size_t index(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    template <class Map>
    static std::vector<std::string> ids(const Map& m) {
        std::vector<std::string> v;
        for (const auto& kv : m) v.push_back(kv.first);
        return v;
    }
    // Of ten equal draws, 0 gives the everyone owner, 1 gives ZZ9, which is no user or code here,
    // 2 to 4 a user, with a trailing blank at 4, and 5 to 9 a code.
    std::string owner() {
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng_);
        if (kind == 0) return kEveryoneOwner;
        if (kind == 1) return "ZZ9";
        if (kind < 5) return pick(ids(users)) + (kind == 4 ? " " : "");
        return pick(ids(codes));
    }
    void addPlugin() {
        const std::string id = "P" + std::to_string(next_++);
        plugins[id] = pluginRow(id, pick(kFamilies), groupName(), owner());
    }
    static std::string literal(const std::string& text) {
        return text == "NULL" ? text : "'" + text + "'";
    }
    static std::string userRow(const std::string& id, const std::string& last,
                               const std::string& first) {
        return "('" + id + "', '" + id + "', " + literal(last) + ", " + literal(first) + ")";
    }
    static std::string securityRow(const std::string& id, const std::string& type) {
        return "('" + id + "', 'C" + id + "', '" + type + "')";
    }
    static std::string codeRow(const std::string& id, const std::string& desc) {
        return "('" + id + "', 'G', '" + desc + "')";
    }
    static std::string pluginRow(const std::string& id, const std::string& family,
                                 const std::string& name, const std::string& owner) {
        return "('" + id + "', 8, '" + family + "', " + literal(name) + ", '" + owner + "')";
    }

    std::mt19937& rng_;
    bool awkward_;
    int next_ = 500;
};

}  // namespace torvane::testing

// What the owner of a group's row is, for people and for scripts: a user (by
// name), a security code (with its description and how many users it is
// granted to), everyone ("SYST00000001"), or nobody (an id that is no user's
// and no code granted to anybody). A row whose owner is NULL has no owner at
// all: it names none of these and no grant of it gives access.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/database.h"
#include "review/user_table.h"

namespace torvane::review {

struct Owner {
    enum Kind { User, Code, Everyone, Nobody } kind = Nobody;
    std::string id;
    // A user's "LAST FIRST (USERCODE)"; a code's description, empty when it
    // has none.
    std::string name;
    // For a code: the users it is granted to.
    long grantedTo = 0;
};

// "user", "code", "everyone", "nobody": the JSON's and the CSV's words.
const char* ownerKindName(Owner::Kind kind);

// "Last First (USERCODE)", or "Last First" for a user without a usercode;
// a blank name leaves no blank of its own.
std::string userDisplayName(std::string_view lastname, std::string_view firstname,
                            std::string_view usercode);

// What `id` is in the database now: a few statements on the keys' indexes.
Owner describeOwner(Connection& conn, const std::string& id);

// The owner for people, as one phrase that fits in a list of owners:
// "the user Adams Amy (AADAMS)", "the code Team One (T1, granted to 2 users)",
// "the code T2 (granted to 1 user)" when it has no description,
// "everyone (SYST00000001)", "nobody (ZZ9: no user's id, no code granted to
// anybody)".
std::string ownerPhrase(const Owner& owner);

// {"id":…,"kind":…,"name":…} with "granted_to" for a code: the JSON's owner.
std::string ownerJson(const Owner& owner);

// Said of a group whose rows have no owner.
inline constexpr const char* kNoOwnerPhrase = "no owner (its rows' owner is NULL)";

// Owners held sorted by id under the server's rules, each described once;
// their ids and names in one text, a user's name read from the review's
// table of users, so that an owner costs its id and some thirty bytes (a
// large review describes a few hundred thousand).
class OwnerNames {
  public:
    // Takes `owner` unless one of its id is held already.
    void add(const Owner& owner);
    // Takes the user `user` of `users` (set with useUsers) as the owner of
    // `id`, unless one of `id` is held already.
    void addUser(std::string_view id, std::size_t user);
    // The users whose names addUser's owners have.
    void useUsers(std::shared_ptr<const UserTable> users) { users_ = std::move(users); }
    // Room for `owners` owners and `bytes` of their ids and names.
    void reserve(std::size_t owners, std::size_t bytes = 0) {
        entries_.reserve(owners);
        text_.reserve(bytes);
    }
    // The one of `id`, if held.
    std::optional<Owner> find(std::string_view id) const;
    // Whether one of `id` is held.
    bool has(std::string_view id) const { return placeOf(id) < size(); }
    std::size_t size() const { return entries_.size(); }
    // The place of the one of `id` among those held, by id; size() when none.
    std::size_t placeOf(std::string_view id) const;
    // The one at `place`, below size().
    Owner at(std::size_t place) const;

  private:
    struct Entry {
        std::uint32_t at = 0;  // its id, then its name, in text_
        std::uint32_t idSize = 0, nameSize = 0;
        // A user's place in users_ (fromUsers), a code's grantedTo.
        std::uint32_t userOrGranted = 0;
        std::uint8_t kind = Owner::Nobody;
        bool fromUsers = false;
    };
    // Where `bytes` more of text go.
    std::uint32_t textFor(std::size_t bytes) const;
    std::string_view idOf(const Entry& e) const {
        return std::string_view(text_).substr(e.at, e.idSize);
    }
    // Where an entry of `id` goes, and whether one is there.
    std::pair<std::vector<Entry>::iterator, bool> placeFor(std::string_view id);
    std::string text_;
    std::vector<Entry> entries_;
    std::shared_ptr<const UserTable> users_;
};

// The owner of `id` from `names`; else everyone for SYST00000001, or one of
// kind Nobody with only the id.
Owner ownerOrId(const OwnerNames& names, const std::string& id);

}  // namespace torvane::review

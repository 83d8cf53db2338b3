/*
 * Works out what an owner's id stands for, puts that into words or JSON, and keeps the owners
 * already described for later lookup. describeOwner asks the database about one id; add stores
 * such an answer, while addUser stores only a user's index and leaves the name to be built when
 * read. OwnerNames keeps its entries sorted by id under tsqlCompare and their spellings end to end
 * in one text, so each lookup is a binary search and each insertion must go where placeFor says.
 */
#include "review/owners.h"

#include <algorithm>
#include <stdexcept>

#include "database/tsql_collation.h"
#include "text/text_forms.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"

namespace torvane::review {

namespace {

// An answer without rows counts as 0; a first column that is not a number makes std::stol throw.
long countOf(Connection& conn, const std::string& query) {
    auto rs = conn.Execute(query);
    return rs->atEOF() ? 0 : std::stol(fieldText(rs->Fields(0)));
}

}  // namespace

const char* ownerKindName(Owner::Kind kind) {
    switch (kind) {
        case Owner::User:
            return "user";
        case Owner::Code:
            return "code";
        case Owner::Everyone:
            return "everyone";
        case Owner::Nobody:
            return "nobody";
    }
    return "";
}

// "Lee  ", "Ann" and "LEE" give "Lee Ann (LEE)"; with every part empty the result is empty too.
std::string userDisplayName(std::string_view lastname, std::string_view firstname,
                            std::string_view usercode) {
    // A blank part leaves no blank of its own: "Administrator (ADMIN)".
    std::string t;
    for (const std::string_view part :
         {trimTrailingBlanks(lastname), trimTrailingBlanks(firstname)}) {
        if (part.empty()) continue;
        if (!t.empty()) t += ' ';
        t += part;
    }
    if (!usercode.empty()) {
        if (!t.empty()) t += ' ';
        t += '(';
        t += usercode;
        t += ')';
    }
    return t;
}

Owner describeOwner(Connection& conn, const std::string& id) {
    Owner o;
    o.id = id;
    // Tested before any statement runs, so this id is everyone even if a user or a code has the
    // same one.
    if (tsqlCompare(id, kEveryoneOwner) == 0) {
        o.kind = Owner::Everyone;
        return o;
    }
    {
        auto rs = conn.Execute(
            "select ui.lastname, ui.firstname, us.usercode from sysdba.userinfo ui "
            "left outer join sysdba.usersecurity us on (us.userid = ui.userid) where ui.userid = " +
            tsqlLiteral(id));
        // A user's id wins over a code's. The outer join keeps a user who has no security row,
        // whose name then comes without a code in brackets.
        if (!rs->atEOF()) {
            o.kind = Owner::User;
            o.name = userDisplayName(fieldText(rs->Fields("lastname")),
                                     fieldText(rs->Fields("firstname")),
                                     fieldText(rs->Fields("usercode")));
            return o;
        }
    }
    bool code = false;
    {
        auto rs = conn.Execute("select seccodedesc from sysdba.seccodes where seccodeid = " +
                               tsqlLiteral(id));
        if (!rs->atEOF()) {
            // The row alone makes it a code; a blank description just leaves the name empty, and
            // ownerPhrase then shows the id in its place.
            code = true;
            const std::string desc = fieldText(rs->Fields("seccodedesc"));
            if (!trimTrailingBlanks(desc).empty()) o.name = desc;
        }
    }
    // Granted as the routes take grants: to a user, not the user's own id.
    o.grantedTo = countOf(
        conn,
        "select count(distinct ui.userid) from sysdba.secrights sr inner join sysdba.userinfo ui "
        "on (ui.userid = sr.accessid and not sr.seccodeid = ui.userid) where sr.seccodeid = " +
            tsqlLiteral(id));
    // Either sign is enough: a described code granted to nobody is still a code, and so is an id
    // with grants but no seccodes row.
    o.kind = code || o.grantedTo > 0 ? Owner::Code : Owner::Nobody;
    return o;
}

std::string ownerPhrase(const Owner& o) {
    switch (o.kind) {
        case Owner::User:
            return "the user " + o.name;
        case Owner::Code: {
            std::string t = "the code ";
            // With id C1 and one user: "the code Sales (C1, granted to 1 user)" when named Sales,
            // "the code C1 (granted to 1 user)" when unnamed.
            t += o.name.empty() ? o.id + " (" : o.name + " (" + o.id + ", ";
            t += "granted to " + std::to_string(o.grantedTo) +
                 (o.grantedTo == 1 ? " user)" : " users)");
            return t;
        }
        case Owner::Everyone:
            return "everyone (" + o.id + ")";
        case Owner::Nobody:
            return "nobody (" + o.id + ": no user's id, no code granted to anybody)";
    }
    return o.id;
}

std::string ownerJson(const Owner& o) {
    std::string t = "{\"id\":" + jsonString(o.id) +
                    ",\"kind\":" + jsonString(ownerKindName(o.kind)) +
                    ",\"name\":" + jsonString(o.name);
    if (o.kind == Owner::Code) t += ",\"granted_to\":" + std::to_string(o.grantedTo);
    return t + "}";
}

// Finds where the id is or belongs, and whether it is held. The iterator lasts only until entries_
// next changes.
std::pair<std::vector<OwnerNames::Entry>::iterator, bool> OwnerNames::placeFor(
    std::string_view id) {
    const auto at = std::lower_bound(
        entries_.begin(), entries_.end(), id,
        [&](const Entry& e, std::string_view key) { return tsqlCompare(idOf(e), key) < 0; });
    return {at, at != entries_.end() && tsqlCompare(idOf(*at), id) == 0};
}

// Gives the offset at which the next bytes will start, so it must be called before they are
// appended. It throws rather than let a 32-bit offset wrap.
std::uint32_t OwnerNames::textFor(std::size_t bytes) const {
    if (text_.size() + bytes > UINT32_MAX)
        throw std::length_error("The owners' ids and names are too long to review.");
    return static_cast<std::uint32_t>(text_.size());
}

void OwnerNames::add(const Owner& owner) {
    const auto [at, held] = placeFor(owner.id);
    // Ids that compare equal share one entry, and the first spelling and description stay.
    if (held) return;
    Entry e;
    // With 10 bytes held, an id of 12 and a name of 5, the id takes 10 to 21 and the name 22 to
    // 26.
    e.at = textFor(owner.id.size() + owner.name.size());
    e.idSize = static_cast<std::uint32_t>(owner.id.size());
    e.nameSize = static_cast<std::uint32_t>(owner.name.size());
    e.userOrGranted = static_cast<std::uint32_t>(
        std::clamp<long>(owner.grantedTo, 0, static_cast<long>(UINT32_MAX)));
    e.kind = static_cast<std::uint8_t>(owner.kind);
    text_ += owner.id;
    text_ += owner.name;
    entries_.insert(at, e);
}

void OwnerNames::addUser(std::string_view id, std::size_t user) {
    const auto [at, held] = placeFor(id);
    if (held) return;
    Entry e;
    e.at = textFor(id.size());
    e.idSize = static_cast<std::uint32_t>(id.size());
    // The field holds a user's index here and a grant count in add; fromUsers tells at() which.
    // The index stays right only while the user table keeps its order.
    e.userOrGranted = static_cast<std::uint32_t>(user);
    e.kind = Owner::User;
    e.fromUsers = true;
    text_ += id;
    entries_.insert(at, e);
}

// Answers size() when the id is not held, which find turns into no owner.
std::size_t OwnerNames::placeOf(std::string_view id) const {
    const auto at = std::lower_bound(
        entries_.begin(), entries_.end(), id,
        [&](const Entry& e, std::string_view key) { return tsqlCompare(idOf(e), key) < 0; });
    return at != entries_.end() && tsqlCompare(idOf(*at), id) == 0
               ? static_cast<std::size_t>(at - entries_.begin())
               : size();
}

// The place is not checked, so it must be that of a held entry.
Owner OwnerNames::at(std::size_t place) const {
    const Entry& e = entries_[place];
    Owner o;
    o.kind = static_cast<Owner::Kind>(e.kind);
    o.id = idOf(e);
    if (e.fromUsers) {
        const std::uint32_t u = e.userOrGranted;
        o.name = userDisplayName(users_->lastname(u), users_->firstname(u), users_->usercode(u));
    } else {
        o.name = std::string_view(text_).substr(e.at + e.idSize, e.nameSize);
        o.grantedTo = e.userOrGranted;
    }
    return o;
}

std::optional<Owner> OwnerNames::find(std::string_view id) const {
    const std::size_t place = placeOf(id);
    if (place == size()) return std::nullopt;
    return at(place);
}

// Asks the database nothing: an id not held comes back bare, with only everyone recognised.
Owner ownerOrId(const OwnerNames& names, const std::string& id) {
    if (auto o = names.find(id)) return std::move(*o);
    Owner o;
    o.id = id;
    if (tsqlCompare(id, kEveryoneOwner) == 0) o.kind = Owner::Everyone;
    return o;
}

}  // namespace torvane::review

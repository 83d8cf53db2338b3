/*
 * Renders a finished review as text, CSV, JSON or HTML on a stream. writeReview picks one of four
 * writers, each of which walks the review's finding lists in the order they are held and sorts
 * nothing itself. The lists carry owner ids only; what an id stands for is looked up in the
 * review's owners at the moment it is written, so the review must outlive the call. The headline
 * figures come from summaryTiles for all four forms, which keeps their keys and values alike. The
 * time helpers at the end also serve the report's file name.
 */
#include "review/review_report.h"

#include <algorithm>

#include "text/text_forms.h"

namespace torvane::review {

namespace {

std::string userText(const UserEntry& u) {
    return userDisplayName(u.lastname, u.firstname, u.usercode);
}

// A user without a security row gets an empty type whatever the entry holds. The CSV applies the
// same rule in its own record, and the HTML table shows a phrase instead.
std::string typeText(const UserEntry& u) {
    return u.hasSecurityRow ? u.type : std::string();
}

std::string ownersText(const OwnerIds& owners) {
    std::string t;
    for (const auto& o : owners) t += (t.empty() ? "" : ", ") + o;
    return t;
}

// What each owner is, in one form, made where it is written: a large review
// names a few hundred thousand owners millions of times, and their forms
// held would cost more memory than anything else the review holds.
class OwnerForm {
  public:
    // Keeps a reference to the names, not a copy, so they must live as long as this object. `make`
    // decides the form and also whether the result is already escaped for where it goes.
    OwnerForm(const OwnerNames& names, std::string (*make)(const Owner&))
        : names_(names), make_(make) {}
    // Valid until the next call.
    const std::string& of(const std::string& id) { return made_ = make_(ownerOrId(names_, id)); }

  private:
    const OwnerNames& names_;
    std::string (*make_)(const Owner&);
    // The one buffer that each call overwrites. Append the result before asking for the next
    // owner, as ownedBy, jsonOwnersOf and ownersCell do; two results held by reference would both
    // show the later owner.
    std::string made_;
};

// "owned by the user Adams Amy (AADAMS), the code T2 (granted to 2 users)",
// or what a group whose rows have no owner is.
std::string ownedBy(const GroupEntry& g, OwnerForm& phrases) {
    if (g.owners.empty()) return std::string("with ") + kNoOwnerPhrase;
    std::string t = "owned by ";
    for (std::size_t i = 0; i < g.owners.size(); ++i) {
        if (i) t += ", ";
        t += phrases.of(g.owners[i]);
    }
    return t;
}

// The owners' kinds and names in the order of ownersText, for the CSV; a
// group without an owner is nobody's.
std::string ownerKinds(const OwnerIds& owners, const OwnerNames& names) {
    // Here the kind is one word while the ids and the names stay empty, so the three columns have
    // equal numbers of pieces only for a group that has owners.
    if (owners.empty()) return ownerKindName(Owner::Nobody);
    std::string t;
    for (const auto& id : owners)
        t += (t.empty() ? "" : ", ") + std::string(ownerKindName(ownerOrId(names, id).kind));
    return t;
}

// The separator depends on the position, not on whether the text is still empty, because a name
// can be empty. Owners named "" and "Team One" give ", Team One", so the second name still stands
// in the second place, in line with the ids and kinds.
std::string ownerNames(const OwnerIds& owners, const OwnerNames& names) {
    std::string t;
    for (std::size_t i = 0; i < owners.size(); ++i)
        t += (i ? ", " : "") + ownerOrId(names, owners[i]).name;
    return t;
}

// ---- text

void writeText(std::ostream& out, const Review& r, const RunDetails& run) {
    OwnerForm phrases(r.owners, ownerPhrase);
    out << "Access review of " << run.server;
    if (!run.database.empty()) out << ", database " << run.database;
    out << ", " << run.time << "\n";
    for (const auto& t : summaryTiles(r)) out << "  " << t.label << ": " << t.value << "\n";

    out << "\nGroups nobody sees (" << r.nobodySees.size() << "):\n";
    for (const auto& g : r.nobodySees)
        out << "  " << g.family << "/" << g.name << ", " << ownedBy(g, phrases) << "\n";
    out << "\nStranded groups: everyone who sees them other than through everyone is retired or "
           "has no security row ("
        << r.stranded.size() << "):\n";
    // One line per group with its viewers after it. Being stranded means that each viewer is
    // retired or has no security row, so a viewer who has the row can be labelled retired without
    // another test.
    for (const auto& s : r.stranded) {
        out << "  " << s.group.family << "/" << s.group.name << ", " << ownedBy(s.group, phrases)
            << "; seen by";
        bool first = true;
        for (const auto& u : s.users) {
            out << (first ? " " : ", ") << userText(u) << " ["
                << (u.hasSecurityRow ? "retired" : "no security row") << "]";
            first = false;
        }
        out << "\n";
    }
    out << "\nEveryone groups: owned by " << kEveryoneOwner << ", every user's by design ("
        << r.everyoneGroups.size() << "):\n";
    for (const auto& g : r.everyoneGroups) out << "  " << g.family << "/" << g.name << "\n";
    out << "\nThe widest groups other than everyone's, by the users who reach them through an "
           "owner ("
        << r.widest.size() << "):\n";
    // The rank is just the place in the list plus one, so the review must hand the list over
    // already ordered. Groups with equal numbers of users still get different ranks.
    for (std::size_t i = 0; i < r.widest.size(); ++i) {
        const auto& w = r.widest[i];
        out << "  " << i + 1 << ". " << w.group.family << "/" << w.group.name << ": " << w.users
            << (w.users == 1 ? " user" : " users") << ", " << ownedBy(w.group, phrases) << "\n";
    }
    out << "\nName clashes: one family and one name, different owners (" << r.nameClashes.size()
        << "):\n";
    for (const auto& c : r.nameClashes)
        out << "  " << c.group.family << "/" << c.group.name << ", " << ownedBy(c.group, phrases)
            << "; " << c.usersSeeingSeveral
            << (c.usersSeeingSeveral == 1 ? " user sees" : " users see") << " it more than once\n";
    out << "\nUsers of the listed types who see no group (" << r.seeNothing.size() << "):\n";
    for (const auto& u : r.seeNothing)
        out << "  " << userText(u) << ", id " << u.userid << ", type " << u.type << "\n";
    out << "\nThe users who see the most (" << r.seeMost.size() << "):\n";
    for (std::size_t i = 0; i < r.seeMost.size(); ++i) {
        const auto& u = r.seeMost[i];
        out << "  " << i + 1 << ". " << userText(u) << ", id " << u.userid << ": " << u.groupsSeen
            << (u.groupsSeen == 1 ? " group" : " groups") << "\n";
    }
    const auto counts = [&](const char* title, const std::vector<Count>& list) {
        out << "\n" << title << ":\n";
        for (const auto& c : list) out << "  " << c.label << ": " << c.count << "\n";
    };
    counts("Users by type", r.usersByType);
    counts("Groups by family", r.groupsByFamily);
    counts("Routes by kind", r.routesByKind);
    counts("Users by the number of groups they see", r.distribution);
}

// ---- CSV

// owner_kind and owner_name follow the first fields, so that a reader of
// those finds them where they were.
constexpr const char* kCsvHeader =
    "finding,rank,family,name,owner,everyone,users,userid,lastname,firstname,usercode,type,"
    "security_row,label,count,owner_kind,owner_name";

// Every finding shares one record shape of 17 columns, and those that do not apply stay empty. A
// reader tells the findings apart by the first column. The run's details are not part of this
// form.
void writeCsv(std::ostream& out, const Review& r) {
    out << kCsvHeader << "\r\n";
    // The three owner columns of a record, kept together because they are not adjacent in it: the
    // ids are fifth, the kinds and names are the last two.
    struct Of {
        std::string ids, kinds, names;
    };
    // For findings that give each owner a row of its own.
    const auto ofOne = [&](const std::string& id) {
        const Owner o = ownerOrId(r.owners, id);
        return Of{id, ownerKindName(o.kind), o.name};
    };
    // For findings whose row is about a group as a whole: all its owners are joined within the
    // three columns, in the same order in each.
    const auto ofAll = [&](const OwnerIds& owners) {
        return Of{ownersText(owners), ownerKinds(owners, r.owners), ownerNames(owners, r.owners)};
    };
    // For records that are about no group. All three columns are empty, unlike ofAll for an empty
    // list, which says "nobody" as the kind.
    const Of none;
    // The order of the values here must match kCsvHeader, so a new column has to be added to both
    // at the same place. The parameters are views: a std::to_string result passed in lives until
    // the call ends, which is long enough as the record is written at once. With a null `u` the
    // six user columns are empty, the security_row column included.
    const auto rec = [&](std::string_view finding, std::string_view rank, std::string_view family,
                         std::string_view name, const Of& owner, std::string_view everyone,
                         std::string_view users, const UserEntry* u, std::string_view label,
                         std::string_view count) {
        out << csvRecord(
            {finding, rank, family, name, owner.ids, everyone, users,
             u ? std::string_view(u->userid) : "", u ? std::string_view(u->lastname) : "",
             u ? std::string_view(u->firstname) : "", u ? std::string_view(u->usercode) : "",
             u && u->hasSecurityRow ? std::string_view(u->type) : "",
             u ? (u->hasSecurityRow ? "yes" : "no") : "", label, count, owner.kinds, owner.names});
    };
    // The tile's key goes into the label column and its value into count, so a summary row looks
    // like "summary", "stranded", 3 with the other columns empty.
    for (const auto& t : summaryTiles(r))
        rec("summary", "", "", "", none, "", "", nullptr, t.key, std::to_string(t.value));
    for (const auto& g : r.nobodySees) {
        // One row per owner; one without an owner for a group whose rows have none.
        if (g.owners.empty())
            rec("nobody_sees", "", g.family, g.name, ofAll(g.owners), "", "", nullptr, "", "");
        for (const auto& o : g.owners)
            rec("nobody_sees", "", g.family, g.name, ofOne(o), "", "", nullptr, "", "");
    }
    // One row per group and viewer. A group with two owners and three viewers gives three rows,
    // each with both owners joined, so counting rows does not count groups.
    for (const auto& s : r.stranded)
        for (const auto& u : s.users)
            rec("stranded", "", s.group.family, s.group.name, ofAll(s.group.owners), "", "", &u, "",
                "");
    // Looked up once before the loop, since all these groups have the same owner. Their users
    // column is the review's total number of users.
    const Of everyone = ofOne(kEveryoneOwner);
    for (const auto& g : r.everyoneGroups)
        rec("everyone_group", "", g.family, g.name, everyone, "yes", std::to_string(r.users),
            nullptr, "", "");
    for (std::size_t i = 0; i < r.widest.size(); ++i) {
        const auto& w = r.widest[i];
        rec("widest", std::to_string(i + 1), w.group.family, w.group.name, ofAll(w.group.owners),
            "no", std::to_string(w.users), nullptr, "", "");
    }
    // One row per owner, each repeating the group's figure. A clash between two owners seen twice
    // by 5 users gives two rows with 5 in them, which must not be added up.
    for (const auto& c : r.nameClashes)
        for (const auto& o : c.group.owners)
            rec("name_clash", "", c.group.family, c.group.name, ofOne(o), "",
                std::to_string(c.usersSeeingSeveral), nullptr, "", "");
    for (const auto& u : r.seeNothing) rec("sees_nothing", "", "", "", none, "", "", &u, "", "");
    for (std::size_t i = 0; i < r.seeMost.size(); ++i)
        rec("sees_most", std::to_string(i + 1), "", "", none, "", "", &r.seeMost[i], "",
            std::to_string(r.seeMost[i].groupsSeen));
    const auto counts = [&](const char* finding, const std::vector<Count>& list) {
        for (const auto& c : list)
            rec(finding, "", "", "", none, "", "", nullptr, c.label, std::to_string(c.count));
    };
    counts("users_by_type", r.usersByType);
    counts("groups_by_family", r.groupsByFamily);
    counts("routes_by_kind", r.routesByKind);
    counts("distribution", r.distribution);
}

// ---- JSON

std::string jsonOwners(const OwnerIds& owners) {
    // Builds an array of bare id strings; a group without an owner gives [] and not null.
    std::string t = "[";
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (i) t += ',';
        t += jsonString(owners[i]);
    }
    return t + "]";
}

// "owners":[ids] as before, and beside it what each is.
std::string jsonOwnersOf(const OwnerIds& owners, OwnerForm& details) {
    // Both arrays keep the owners' order, so entry i of one describes entry i of the other. The
    // details go in unquoted, so `details` has to be a form made with ownerJson, whose results are
    // whole JSON objects.
    std::string t = "\"owners\":" + jsonOwners(owners) + ",\"owner_details\":[";
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (i) t += ',';
        t += details.of(owners[i]);
    }
    return t + "]";
}

// Returns the members without braces, so that a caller can put its own beside them: sees_most sets
// "rank" before and "groups" after, while the other lists only wrap them.
std::string jsonUser(const UserEntry& u) {
    return "\"userid\":" + jsonString(u.userid) + ",\"lastname\":" + jsonString(u.lastname) +
           ",\"firstname\":" + jsonString(u.firstname) + ",\"usercode\":" + jsonString(u.usercode) +
           ",\"type\":" + jsonString(typeText(u)) +
           ",\"security_row\":" + (u.hasSecurityRow ? "true" : "false");
}

// Starts with a comma, so something must already stand before it in the enclosing object; the
// summary does. `item` gets the element and its index from 0 and must return a complete JSON
// value. The key is written as it is, without escaping. An empty list closes on the same line as
// "key":[].
template <class T, class F>
void jsonList(std::ostream& out, const char* key, const std::vector<T>& list, F item) {
    out << ",\n\"" << key << "\":[";
    for (std::size_t i = 0; i < list.size(); ++i) out << (i ? ",\n" : "\n") << item(list[i], i);
    out << (list.empty() ? "]" : "\n]");
}

// The unnamed index is there only to fit the way jsonList calls its items.
std::string jsonCount(const Count& c, std::size_t) {
    return "{\"label\":" + jsonString(c.label) + ",\"count\":" + std::to_string(c.count) + "}";
}

void writeJson(std::ostream& out, const Review& r, const RunDetails& run) {
    out << "{\"run\":{\"version\":" << jsonString(run.version)
        << ",\"server\":" << jsonString(run.server) << ",\"database\":" << jsonString(run.database)
        << ",\"time\":" << jsonString(run.time) << ",\"options\":" << jsonString(run.options)
        << "},\n\"summary\":{";
    bool first = true;
    for (const auto& t : summaryTiles(r)) {
        // Keys are written unescaped and values as bare numbers, which holds as long as
        // summaryTiles uses plain literals for its keys.
        out << (first ? "" : ",") << "\"" << t.key << "\":" << t.value;
        first = false;
    }
    out << "}";
    // This form yields JSON objects rather than phrases, as jsonOwnersOf needs.
    OwnerForm names(r.owners, ownerJson);
    jsonList(out, "nobody_sees", r.nobodySees, [&](const GroupEntry& g, std::size_t) {
        return "{\"family\":" + jsonString(g.family) + ",\"name\":" + jsonString(g.name) + "," +
               jsonOwnersOf(g.owners, names) + "}";
    });
    jsonList(out, "stranded", r.stranded, [&](const StrandedGroup& s, std::size_t) {
        std::string t = "{\"family\":" + jsonString(s.group.family) +
                        ",\"name\":" + jsonString(s.group.name) + "," +
                        jsonOwnersOf(s.group.owners, names) + ",\"users\":[";
        for (std::size_t i = 0; i < s.users.size(); ++i)
            t += (i ? ",{" : "{") + jsonUser(s.users[i]) + "}";
        return t + "]}";
    });
    const long users = r.users;
    jsonList(out, "everyone_groups", r.everyoneGroups, [&](const GroupEntry& g, std::size_t) {
        return "{\"family\":" + jsonString(g.family) + ",\"name\":" + jsonString(g.name) +
               ",\"users\":" + std::to_string(users) + "}";
    });
    // "everyone" stays for the readers of the list that held everyone's too.
    jsonList(out, "widest", r.widest, [&](const WideGroup& w, std::size_t i) {
        return "{\"rank\":" + std::to_string(i + 1) + ",\"family\":" + jsonString(w.group.family) +
               ",\"name\":" + jsonString(w.group.name) + ",\"users\":" + std::to_string(w.users) +
               ",\"everyone\":false," + jsonOwnersOf(w.group.owners, names) + "}";
    });
    jsonList(out, "name_clashes", r.nameClashes, [&](const NameClash& c, std::size_t) {
        return "{\"family\":" + jsonString(c.group.family) +
               ",\"name\":" + jsonString(c.group.name) + "," + jsonOwnersOf(c.group.owners, names) +
               ",\"users_seeing_several\":" + std::to_string(c.usersSeeingSeveral) + "}";
    });
    jsonList(out, "sees_nothing", r.seeNothing, [](const UserEntry& u, std::size_t) {
        std::string t = "{";
        t += jsonUser(u);
        return t + "}";
    });
    jsonList(out, "sees_most", r.seeMost, [](const UserEntry& u, std::size_t i) {
        return "{\"rank\":" + std::to_string(i + 1) + "," + jsonUser(u) +
               ",\"groups\":" + std::to_string(u.groupsSeen) + "}";
    });
    jsonList(out, "users_by_type", r.usersByType, jsonCount);
    jsonList(out, "groups_by_family", r.groupsByFamily, jsonCount);
    jsonList(out, "routes_by_kind", r.routesByKind, jsonCount);
    jsonList(out, "distribution", r.distribution, jsonCount);
    out << "\n}\n";
}

// ---- HTML

constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 2em; color: #1b1b1b; background: #fff; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 2em; border-bottom: 1px solid #ccc; }
dl.run { display: grid; grid-template-columns: max-content auto; gap: 0.2em 1em; }
dl.run dt { font-weight: bold; }
dl.run dd { margin: 0; }
ul.tiles { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 1em; }
ul.tiles li { border: 1px solid #bbb; border-radius: 6px; padding: 0.8em 1.2em; min-width: 9em; background: #f4f6fa; }
ul.tiles .figure { display: block; font-size: 2em; font-weight: bold; color: #17406d; }
ul.tiles li.warn .figure { color: #a3231a; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
th { background: #eef1f5; }
td.n { text-align: right; }
p.none { color: #555; font-style: italic; }
svg text { font-family: sans-serif; font-size: 11px; fill: #1b1b1b; }
svg rect.bar { fill: #2f6db3; }
)";

// Escapes its text, so callers pass it raw; markup given to it would show up as characters.
// `number` adds the class that the style sheet aligns to the right.
std::string td(std::string_view text, bool number = false) {
    return std::string(number ? "<td class=\"n\">" : "<td>") + htmlText(text) + "</td>";
}

// Escapes the phrase before it goes into an OwnerForm. ownersCell joins the results with line
// breaks as finished markup, so writeHtml must build its form from this function and not from
// ownerPhrase.
std::string htmlPhrase(const Owner& o) {
    return htmlText(ownerPhrase(o));
}

// Each owner on a line of its own, as the text names it.
std::string ownersCell(const OwnerIds& owners, OwnerForm& phrases) {
    if (owners.empty()) return td(kNoOwnerPhrase);
    std::string t = "<td>";
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (i) t += "<br>";
        t += phrases.of(owners[i]);
    }
    return t + "</td>";
}

// A table with an id that names its finding, or a line saying there is none.
template <class T, class Row>
void htmlTable(std::ostream& out, const char* id, const char* title,
               std::initializer_list<const char*> heads, const std::vector<T>& list, Row row) {
    // The id is used for the heading, the table and the count's data attribute. Title, heads and
    // the row's result go out unescaped, so the first two must be literals fit for HTML and `row`
    // must return finished cells, one for each head.
    out << "<section aria-labelledby=\"h-" << id << "\">\n<h2 id=\"h-" << id << "\">" << title
        << " (<span class=\"count\" data-count=\"" << id << "\">" << list.size()
        << "</span>)</h2>\n";
    // An empty list still has its heading and a count of 0, but no element with the plain id, so
    // whoever looks for the table must allow for its absence.
    if (list.empty()) {
        out << "<p class=\"none\">None.</p>\n</section>\n";
        return;
    }
    out << "<table id=\"" << id << "\">\n<thead><tr>";
    for (const char* h : heads) out << "<th scope=\"col\">" << h << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < list.size(); ++i) out << "<tr>" << row(list[i], i) << "</tr>\n";
    out << "</tbody>\n</table>\n</section>\n";
}

// Gives five cells, in the order Id, Last name, First name, Usercode, Type. The heads of both
// tables that use it have to follow that order.
std::string userCells(const UserEntry& u) {
    return td(u.userid) + td(u.lastname) + td(u.firstname) + td(u.usercode) +
           td(u.hasSecurityRow ? u.type : "(no security row)");
}

void writeChart(std::ostream& out, const std::vector<Count>& buckets) {
    // Starts at 1 and not 0, so that the division by it below is defined even when every bucket is
    // empty.
    long most = 1;
    for (const auto& b : buckets) most = std::max(most, b.count);
    constexpr int kBarWidth = 64, kGap = 8, kHeight = 200, kLeft = 10, kTop = 20, kBottom = 40;
    // Each bucket takes 72 units, bar and gap together, between margins of 10: three buckets make
    // a width of 236, and the third bar starts at x = 154.
    const int width = kLeft * 2 + static_cast<int>(buckets.size()) * (kBarWidth + kGap);
    out << "<svg role=\"img\" aria-labelledby=\"chart-title\" "
           "id=\"distribution-chart\" width=\""
        << width << "\" height=\"" << kTop + kHeight + kBottom << "\" viewBox=\"0 0 " << width
        << " " << kTop + kHeight + kBottom
        << "\">\n<title id=\"chart-title\">Users by the number of "
           "groups they see</title>\n";
    out << "<line x1=\"" << kLeft << "\" y1=\"" << kTop + kHeight << "\" x2=\"" << width - kLeft
        << "\" y2=\"" << kTop + kHeight << "\" stroke=\"#888\"/>\n";
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        const auto& b = buckets[i];
        const int x = kLeft + static_cast<int>(i) * (kBarWidth + kGap);
        // The tallest bar gets the full 200 and the others their share: with a most of 50, a count
        // of 20 gives 20 * 200 / 50 = 80. Multiplying first matters, as 20 / 50 is 0 in integers.
        // A small count that would round to 0, such as 3 of 1000, still gets a height of 1, so
        // that it can be told from an empty bucket.
        const long h = b.count == 0 ? 0 : std::max(1L, b.count * kHeight / most);
        out << "<g><rect class=\"bar\" data-label=\"" << htmlText(b.label) << "\" data-count=\""
            << b.count << "\" x=\"" << x << "\" y=\"" << kTop + kHeight - h << "\" width=\""
            << kBarWidth << "\" height=\"" << h << "\"><title>" << htmlText(b.label) << ": "
            << b.count << " users</title></rect>";
        // The figure stands 4 above its bar. SVG's y grows downwards, so a bar of 80 has its top
        // at 220 - 80 = 140 and its figure at 136. For a full bar that is 16, which is why there
        // is a margin at the top.
        out << "<text x=\"" << x + kBarWidth / 2 << "\" y=\"" << kTop + kHeight - h - 4
            << "\" text-anchor=\"middle\">" << b.count << "</text>";
        out << "<text x=\"" << x + kBarWidth / 2 << "\" y=\"" << kTop + kHeight + 16
            << "\" text-anchor=\"middle\">" << htmlText(b.label) << "</text></g>\n";
    }
    // Sits below the bucket labels, at 254 against their 236, and still within the drawing's
    // height of 260.
    out << "<text x=\"" << width / 2 << "\" y=\"" << kTop + kHeight + 34
        << "\" text-anchor=\"middle\">groups seen</text>\n</svg>\n";
}

// Writes a page that stands by itself: style and chart are inline, so it can be opened or passed
// on as a single file. Text from the run and the review goes through htmlText, directly or by way
// of td and htmlPhrase.
void writeHtml(std::ostream& out, const Review& r, const RunDetails& run) {
    OwnerForm phrases(r.owners, htmlPhrase);
    // The policy in the head lets a browser apply the inline style and load nothing else, and
    // scripts do not run. An image, script or linked style sheet added to the page would have no
    // effect unless the policy were changed too.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Torvane access review "
        << htmlText(run.time) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n";
    out << "<header>\n<h1>Access review</h1>\n<dl class=\"run\">\n"
        << "<dt>Program</dt><dd id=\"run-version\">" << htmlText(run.program) << " "
        << htmlText(run.version) << "</dd>\n<dt>Server</dt><dd id=\"run-server\">"
        << htmlText(run.server) << "</dd>\n"
        << "<dt>Database</dt><dd id=\"run-database\">" << htmlText(run.database) << "</dd>\n"
        << "<dt>Time</dt><dd id=\"run-time\">" << htmlText(run.time) << "</dd>\n";
    // Shown only when it is set. The other three writers do not print this value.
    if (!run.asOf.empty())
        out << "<dt>As of</dt><dd id=\"run-as-of\">" << htmlText(run.asOf) << "</dd>\n";
    out << "<dt>Options</dt><dd id=\"run-options\">" << htmlText(run.options) << "</dd>\n"
        << "</dl>\n</header>\n<main>\n";
    out << "<section aria-label=\"Summary\">\n<ul class=\"tiles\">\n";
    for (const auto& t : summaryTiles(r)) {
        // Apart from the two plain totals, every tile counts something to look into, so any value
        // above 0 is highlighted. A new tile that is a mere total must be excluded here as well.
        const bool warn = t.value > 0 && std::string_view(t.key) != "users" &&
                          std::string_view(t.key) != "groups";
        out << "<li" << (warn ? " class=\"warn\"" : "") << "><span class=\"figure\" data-figure=\""
            << t.key << "\">" << t.value << "</span> " << t.label << "</li>\n";
    }
    out << "</ul>\n</section>\n";
    out << "<section aria-labelledby=\"h-distribution\">\n<h2 id=\"h-distribution\">Users by "
           "the number of groups they see</h2>\n";
    // The same buckets appear again as a table at the end of the page, where the figures can be
    // read without the drawing.
    writeChart(out, r.distribution);
    out << "</section>\n";

    htmlTable(out, "nobody_sees", "Groups nobody sees", {"Family", "Name", "Owners"}, r.nobodySees,
              [&](const GroupEntry& g, std::size_t) {
                  return td(g.family) + td(g.name) + ownersCell(g.owners, phrases);
              });
    htmlTable(out, "stranded",
              "Stranded groups: seen only by retired users or users without a security row "
              "(everyone apart)",
              {"Family", "Name", "Owners", "Seen by"}, r.stranded,
              [&](const StrandedGroup& s, std::size_t) {
                  // Put together by hand and not with td, because it holds line breaks between the
                  // viewers; each name therefore has to pass through htmlText here.
                  std::string who = "<td>";
                  for (std::size_t i = 0; i < s.users.size(); ++i)
                      who += (i ? "<br>" : "") + htmlText(userText(s.users[i])) + " [" +
                             (s.users[i].hasSecurityRow ? "retired" : "no security row") + "]";
                  return td(s.group.family) + td(s.group.name) +
                         ownersCell(s.group.owners, phrases) + who + "</td>";
              });
    htmlTable(out, "everyone_groups",
              "Everyone groups: owned by SYST00000001, every user's by design",
              {"Family", "Name", "Users"}, r.everyoneGroups, [&](const GroupEntry& g, std::size_t) {
                  return td(g.family) + td(g.name) + td(std::to_string(r.users), true);
              });
    htmlTable(out, "widest",
              "The widest groups other than everyone's, by the users who reach them through an "
              "owner",
              {"Rank", "Family", "Name", "Users", "Owners"}, r.widest,
              [&](const WideGroup& w, std::size_t i) {
                  return td(std::to_string(i + 1), true) + td(w.group.family) + td(w.group.name) +
                         td(std::to_string(w.users), true) + ownersCell(w.group.owners, phrases);
              });
    htmlTable(out, "name_clashes", "Name clashes: one family and name, different owners",
              {"Family", "Name", "Owners", "Users who see it more than once"}, r.nameClashes,
              [&](const NameClash& c, std::size_t) {
                  return td(c.group.family) + td(c.group.name) +
                         ownersCell(c.group.owners, phrases) +
                         td(std::to_string(c.usersSeeingSeveral), true);
              });
    htmlTable(out, "sees_nothing", "Users of the listed types who see no group",
              {"Id", "Last name", "First name", "Usercode", "Type"}, r.seeNothing,
              [](const UserEntry& u, std::size_t) { return userCells(u); });
    htmlTable(out, "sees_most", "The users who see the most",
              {"Rank", "Id", "Last name", "First name", "Usercode", "Type", "Groups"}, r.seeMost,
              [](const UserEntry& u, std::size_t i) {
                  return td(std::to_string(i + 1), true) + userCells(u) +
                         td(std::to_string(u.groupsSeen), true);
              });
    // The four lists of counts share this table. The label column has an empty head, as what it
    // lists differs and is told by the title.
    const auto counts = [&](const char* id, const char* title, const std::vector<Count>& list) {
        htmlTable(out, id, title, {"", "Count"}, list, [](const Count& c, std::size_t) {
            return td(c.label) + td(std::to_string(c.count), true);
        });
    };
    counts("users_by_type", "Users by type", r.usersByType);
    counts("groups_by_family", "Groups by family", r.groupsByFamily);
    counts("routes_by_kind", "Routes by kind", r.routesByKind);
    counts("distribution", "Users by the number of groups they see", r.distribution);
    out << "</main>\n</body>\n</html>\n";
}

}  // namespace

// The keys are also the JSON summary's member names, the CSV's labels and the HTML's data-figure
// values, so renaming one changes three formats for their readers. The labels are free to change.
// The casts are needed because a braced list does not allow narrowing from size_t to long.
std::vector<Tile> summaryTiles(const Review& r) {
    return {{"users", "users", r.users},
            {"groups", "groups", r.groups},
            {"nobody_sees", "groups nobody sees", static_cast<long>(r.nobodySees.size())},
            {"stranded", "stranded groups", static_cast<long>(r.stranded.size())},
            {"name_clashes", "name clashes", static_cast<long>(r.nameClashes.size())},
            {"sees_nothing", "users who see nothing", static_cast<long>(r.seeNothing.size())}};
}

// Takes the time at this call, not when the report is written. It leaves asOf and the program's
// name as RunDetails starts them; a caller who wants others sets them afterwards.
RunDetails runDetailsNow(const std::string& server, const std::string& database,
                         const std::string& options) {
    RunDetails run;
    run.version = TORVANE_VERSION;
    run.server = server;
    run.database = database;
    run.time = isoLocalTime(std::time(nullptr));
    run.options = options;
    return run;
}

std::string localTimeText(std::time_t when, const char* format) {
    std::tm local{};
#ifdef _WIN32
    // Both variants fill the caller's own struct, unlike std::localtime, whose shared result
    // another thread could overwrite. Their arguments come in opposite order.
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    // Room for 63 characters and the terminator. If the text does not fit, strftime returns 0 and
    // the array's content is unspecified, so the string is built from the returned length and
    // comes out empty.
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// Gives local time without an offset from UTC, for example 2027-01-02T03:04:05, so the text alone
// does not say which zone it is in.
std::string isoLocalTime(std::time_t when) {
    return localTimeText(when, "%Y-%m-%dT%H:%M:%S");
}

// Does not test the stream afterwards; a caller who must know that everything was written checks
// it, as writeHtmlReportFile does after flushing. The CSV writer gets no run details, since its
// rows have no place for them.
void writeReview(std::ostream& out, const Review& review, const RunDetails& run,
                 ReviewFormat format) {
    switch (format) {
        case ReviewFormat::Text:
            return writeText(out, review, run);
        case ReviewFormat::Csv:
            return writeCsv(out, review);
        case ReviewFormat::Json:
            return writeJson(out, review, run);
        case ReviewFormat::Html:
            return writeHtml(out, review, run);
    }
}

}  // namespace torvane::review

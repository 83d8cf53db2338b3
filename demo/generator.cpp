// Writes a T-SQL script of rows, for the tables of demo/crm_schema.sql, for a
// demonstration database: users of all seven types,
// teams granted to users, and groups of the three families together with rows
// the tool must leave out (other types and families). The same parameters and
// seed always give the same script, so the committed demo.sql can be checked
// against its source, and large databases for measurements can be made at will.
//
//   demo_generator [--users N] [--groups N] [--grants N] [--seed N] [--day N] > demo.sql
//
// --day N writes the database as it stands N days later, each day changing
// about 1% of its users, grants and groups (a history to record).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Parameters {
    int users = 200;
    int groups = 600;
    int grants = 300;
    uint64_t seed = 1;
    int day = 0;
};

// A fixed generator, so the output does not depend on the standard library.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // This is SplitMix64: the state only steps by a constant, and the shifts and multiplications
    // mix a copy of it. Unsigned arithmetic wraps by definition, so any seed works, 0 included.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be positive, as 0 would divide by zero. Every call uses up one
    // number, so an added or removed draw changes all that follows it in the script.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    // chance(5) is true for the draws 0 to 4.
    bool chance(int percent) { return below(100) < percent; }
    // The length comes from the array's type, so this takes real arrays only, not pointers.
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

  private:
    uint64_t state_;
};

// The code that the script describes as "Everyone"; it can own groups and is granted to the
// administrator.
constexpr const char* kSyst = "SYST00000001";

const char* const kLastNames[] = {
    "Abbott",   "Alvarez",  "Baker",    "Bennett",  "Brooks",   "Carter",   "Chen",     "Clarke",
    "Collins",  "Cooper",   "Davies",   "Dixon",    "Edwards",  "Ellis",    "Evans",    "Fischer",
    "Fletcher", "Foster",   "Garcia",   "Gibson",   "Graham",   "Grant",    "Green",    "Hall",
    "Harris",   "Hayes",    "Hughes",   "Hunt",     "Jackson",  "James",    "Jensen",   "Johnson",
    "Kelly",    "Kennedy",  "Khan",     "King",     "Kowalski", "Lambert",  "Lee",      "Lewis",
    "Lopez",    "Marshall", "Martin",   "Mason",    "Meyer",    "Miller",   "Mitchell", "Moore",
    "Morgan",   "Murphy",   "Nakamura", "Nelson",   "Nguyen",   "Novak",    "Owen",     "Palmer",
    "Parker",   "Patel",    "Perez",    "Phillips", "Price",    "Quinn",    "Reed",     "Reyes",
    "Richards", "Roberts",  "Robinson", "Rossi",    "Russell",  "Sanchez",  "Schmidt",  "Scott",
    "Shaw",     "Silva",    "Simpson",  "Singh",    "Stewart",  "Sullivan", "Taylor",   "Thomas",
    "Thompson", "Turner",   "Walker",   "Walsh",    "Ward",     "Watson",   "White",    "Williams",
    "Wilson",   "Wood",     "Wright",   "Young",    "Zhang",
};

const char* const kFirstNames[] = {
    "Aaron",  "Adam",   "Aisha",  "Alan",   "Alice", "Amy",    "Andrew", "Angela",  "Ann",
    "Ben",    "Carla",  "Carlos", "Chloe",  "Chris", "Claire", "Daniel", "David",   "Diana",
    "Elena",  "Emma",   "Eric",   "Fatima", "Frank", "Grace",  "Hannah", "Henry",   "Ian",
    "Irene",  "Jack",   "James",  "Jane",   "Jason", "Julia",  "Karen",  "Kevin",   "Laura",
    "Leo",    "Linda",  "Lucas",  "Maria",  "Mark",  "Martin", "Mei",    "Michael", "Nadia",
    "Nina",   "Oliver", "Omar",   "Paul",   "Peter", "Priya",  "Rachel", "Raj",     "Robert",
    "Rosa",   "Ruth",   "Sam",    "Sarah",  "Simon", "Sofia",  "Sophie", "Steven",  "Susan",
    "Thomas", "Tom",    "Victor", "Wendy",  "Yusuf", "Zoe",
};

const char* const kRegions[] = {"East",    "West",   "North",   "South",  "Central",   "EMEA",
                                "APAC",    "Nordic", "Benelux", "Iberia", "Midwest",   "Coastal",
                                "Capital", "Metro",  "Rural",   "Key",    "Strategic", "Global"};
const char* const kAdjectives[] = {"Active", "Hot",      "Dormant", "New",     "Lost",
                                   "Top",    "Priority", "Open",    "Closed",  "Pending",
                                   "Q1",     "Q2",       "Q3",      "Q4",      "2004",
                                   "2005",   "Partner",  "Direct",  "Renewal", "Follow-up"};
const char* const kAccountNouns[] = {"Accounts", "Customers", "Prospects", "Resellers",
                                     "Partners", "Suppliers", "Targets"};
const char* const kContactNouns[] = {"Contacts", "Leads",     "Decision Makers", "Mailing",
                                     "Invitees", "Referrals", "Call List"};
const char* const kOpportunityNouns[] = {"Opportunities", "Deals",  "Pipeline", "Forecast",
                                         "Upsells",       "Quotes", "Renewals"};
const char* const kTeamNames[] = {"Sales",       "Support",      "Marketing",    "Finance",
                                  "Service",     "Inside Sales", "Partners",     "Management",
                                  "Field Sales", "Telesales",    "Key Accounts", "Operations"};
const char* const kOtherFamilies[] = {"Ticket", "Defect", "Return", "Activity", "Contract"};
// A letter is drawn by position, so repeating it raises its share: V stands here twice and P once,
// which makes V twice as likely.
const char* const kTypes = "NNNNNNNNNNMMMCCCPVVTTRR";  // weights of the seven user types

// Text outside ASCII goes in as N'...', so the server keeps it whatever the
// code page of the column's collation.
std::string sqlText(std::string_view text) {
    // One byte from 0x80 up is enough to call for the N prefix.
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string out = ascii ? "'" : "N'";
    for (const char c : text) {
        out += c;
        // A quote inside the text is doubled, so O'Brien is written 'O''Brien'. Going byte by byte
        // is fine for UTF-8, where no multi-byte character contains the value of a quote.
        if (c == '\'') out += '\'';
    }
    out += "'";
    return out;
}

// A null pointer gives the bare keyword; an empty string would give '' instead, which is a
// different value to the server.
std::string nullable(const std::string* text) {
    return text ? sqlText(*text) : "NULL";
}

std::string id(const char* prefix, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%06d", prefix, n);
    return buf;
}

// `userid` stays empty until generate numbers the whole list. The two flags tell a missing name,
// written as NULL, from an empty one.
struct User {
    std::string userid, username;
    bool hasLast, hasFirst;
    std::string last, first;
    char type;  // 0: no usersecurity row
};

// `basedon` and `createdate` hold finished SQL, either quoted or NULL, and are written as they
// are. `family`, `name` and `owner` hold plain text that is quoted on output, so the two kinds
// must not be mixed up.
struct Group {
    std::string pluginid;
    // An empty string is written as NULL too.
    std::string type;  // "NULL" or digits
    std::string family, name, owner, basedon, createdate;
};

// Collects VALUES rows and writes them as INSERT batches the server accepts
// (at most 1000 rows per INSERT).
class Inserts {
  public:
    // Keeps a reference to the stream, which must outlive this object. `head` is the statement up
    // to, but without, VALUES.
    Inserts(std::ostream& out, std::string head) : out_(out), head_(std::move(head)) {}
    // Ends the last batch. generate therefore puts each writer in a block of its own, so that one
    // table's statement is closed before the next one begins.
    ~Inserts() { flush(); }
    void row(const std::string& values) {
        // The head is written with the first row, so a table without rows produces no statement at
        // all.
        if (count_ == 0)
            out_ << head_ << " VALUES\n  ";
        else
            out_ << ",\n  ";
        out_ << '(' << values << ')';
        // A full batch is closed at once, and the next row, if there is one, starts a new INSERT
        // with the same head.
        if (++count_ == 1000) flush();
    }
    void flush() {
        // Nothing is open when the count is 0, so the destructor adds no second GO after exactly
        // 1000 rows.
        if (count_ > 0) out_ << "\nGO\n";
        count_ = 0;
    }

  private:
    std::ostream& out_;
    std::string head_;
    int count_ = 0;
};

// Returns the value already in quotes. Years run from 2001 to 2012, and days stop at 28 so that
// the date exists in every month.
std::string date(Random& rnd) {
    const int year = 2001 + rnd.below(12);
    const int month = 1 + rnd.below(12);
    const int day = 1 + rnd.below(28);
    char buf[64];
    if (rnd.chance(20)) {  // some groups are saved at midnight (date-only imports)
        std::snprintf(buf, sizeof buf, "'%04d-%02d-%02dT00:00:00'", year, month, day);
    } else {
        // The hours run from 8 to 18.
        std::snprintf(buf, sizeof buf, "'%04d-%02d-%02dT%02d:%02d:%02d'", year, month, day,
                      8 + rnd.below(11), rnd.below(60), rnd.below(60));
    }
    return buf;
}

// Changes ASCII letters only and ignores the locale, so the bytes of a UTF-8 character pass
// through intact.
std::string lower(std::string s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string upper(std::string s) {
    for (auto& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Users whose names and rights make the tool's edge cases visible.
std::vector<User> awkwardUsers() {
    // A null name sets its flag to false and is replaced by "", because a std::string must not be
    // built from a null pointer.
    auto u = [](const char* username, const char* last, const char* first, char type) {
        return User{
            "",  username, last != nullptr, first != nullptr, last ? last : "", first ? first : "",
            type};
    };
    // The order matters: generate picks users from this list by index, the administrator as 0 and
    // others for the hand-made groups. New entries belong at the end.
    return {
        u("admin", "Administrator", nullptr, 'N'),
        u("pobrien", "O'Brien", "Patrick", 'N'),
        u("soneil", "O'Neil", "Siobhan", 'M'),
        u("mdangelo", "D'Angelo", "Marco", 'C'),
        u("avandyke", "Van Dyke", "Ann", 'P'),
        u("pvanderberg", "van der Berg", "Pieter", 'N'),
        u("mdesouza", "De Souza", "Maria", 'V'),
        u("smith", "Smith", nullptr, 'T'),
        u("ann", nullptr, "Ann", 'R'),
        u("webguest", nullptr, nullptr, 'V'),
        u("tbrown", "Brown", "Tom", 'N'),
        u("tbrown2", "Brown", "Tom", 'M'),
        u("asmith", "Smith", "Ann", 'N'),
        u("sanderson", "Anderson", "Smith", 'C'),
        u("ajones", "Jones", "Ann", 'T'),
        u("jmuller", "M\xC3\xBCller", "J\xC3\xBCrgen", 'N'),
        u("zlefevre", "Lef\xC3\xA8vre", "Zo\xC3\xAB", 'R'),
        u("hkim", "Kim", "Hyun-woo", 'N'),
        u("nosecurity", "Keller", "Nina", 0),
        u("template1", "Template", "Sales Rep", 'P'),
    };
}

// Everything the script holds, before it is written.
struct World {
    std::vector<User> users;
    std::vector<std::pair<std::string, std::string>> teams;  // id, description
    std::set<std::pair<std::string, std::string>> rights;    // accessid, seccodeid
    std::vector<Group> groups;
    int nextUser = 0, nextPlugin = 0;
};

World build(const Parameters& p, Random& rnd) {
    World w;
    // Users: the awkward ones first, then generated names (some repeat on purpose).
    std::vector<User>& users = w.users;
    users = awkwardUsers();
    std::set<std::string> usernames;
    for (const auto& u : users) usernames.insert(u.username);
    for (int i = 0; i < p.users; ++i) {
        User u;
        u.hasLast = u.hasFirst = true;
        u.last = rnd.pick(kLastNames);
        u.first = rnd.pick(kFirstNames);
        std::string base = lower(std::string(1, u.first[0]) + u.last);
        std::string name = base;
        for (int n = 2; usernames.count(name); ++n) name = base + std::to_string(n);
        usernames.insert(name);
        u.username = name;
        u.type = kTypes[rnd.below(static_cast<int>(std::strlen(kTypes)))];
        users.push_back(u);
    }
    for (std::size_t i = 0; i < users.size(); ++i) {
        users[i].userid = id("U6UJ9A", static_cast<int>(i + 1));
    }
    w.nextUser = static_cast<int>(users.size());

    // Teams.
    const int teamCount = std::max(4, static_cast<int>(users.size()) / 10);
    std::vector<std::string> teams;
    for (int t = 0; t < teamCount; ++t) {
        teams.push_back(id("F6UJ9A", t + 1));
        std::string desc = std::string(kRegions[t % std::size(kRegions)]) + " " +
                           kTeamNames[(t / std::size(kRegions) + t) % std::size(kTeamNames)];
        if (t >= static_cast<int>(std::size(kRegions))) desc += " " + std::to_string(t + 1);
        w.teams.emplace_back(teams.back(), desc);
    }

    // Rights: every user holds its own code (the queries skip those rows), the
    // administrator also holds SYST00000001, and the grants give teams to users;
    // a few grants give one user another user's own code.
    {
        auto& rights = w.rights;
        for (const auto& u : users) rights.insert({u.userid, u.userid});
        rights.insert({users[0].userid, kSyst});
        int made = 0;
        for (int attempts = 0; made < p.grants && attempts < p.grants * 20; ++attempts) {
            const auto& user = users[rnd.below(static_cast<int>(users.size()))];
            const std::string code = rnd.chance(5)
                                         ? users[rnd.below(static_cast<int>(users.size()))].userid
                                         : teams[rnd.below(static_cast<int>(teams.size()))];
            if (rights.insert({user.userid, code}).second) ++made;
        }
    }

    // Groups. Owners: SYST00000001 now and then, teams often, users mostly.
    std::vector<Group>& groups = w.groups;
    int nextPlugin = 1;
    // Everyone sees SYST00000001's groups, so a real database keeps few of them.
    int systOwned = 0;
    auto owner = [&]() -> std::string {
        const int r = rnd.below(100);
        if (r < 4 && systOwned < 40) {
            ++systOwned;
            return kSyst;
        }
        if (r < 34) return teams[rnd.below(static_cast<int>(teams.size()))];
        return users[rnd.below(static_cast<int>(users.size()))].userid;
    };
    auto groupName = [&](const std::string& family) {
        const char* noun = family == "Account"   ? rnd.pick(kAccountNouns)
                           : family == "Contact" ? rnd.pick(kContactNouns)
                                                 : rnd.pick(kOpportunityNouns);
        std::string name = rnd.chance(50) ? std::string(rnd.pick(kRegions)) + " " : "";
        name += std::string(rnd.pick(kAdjectives)) + " " + noun;
        if (rnd.chance(15)) name = "My " + name;
        return name;
    };
    const char* const families[] = {"Account", "Contact", "Opportunity"};
    std::vector<size_t> userCreated;  // groups a user made from scratch
    for (int g = 0; g < p.groups; ++g) {
        Group gr;
        gr.pluginid = id("p6UJ9A", nextPlugin++);
        gr.type = "8";
        gr.owner = owner();
        gr.createdate = rnd.chance(5) ? "NULL" : date(rnd);
        gr.basedon = "NULL";
        const bool teamOwned = gr.owner.compare(0, 6, "F6UJ9A") == 0;
        if (teamOwned && !userCreated.empty() && rnd.chance(80)) {
            // A team's group is most often one a user made and released to
            // the team: a copy whose creator is that user.
            const Group& original =
                groups[userCreated[rnd.below(static_cast<int>(userCreated.size()))]];
            gr.family = original.family;
            gr.name = original.name;
            gr.basedon = sqlText(original.pluginid);
        } else if (!groups.empty() && rnd.chance(12)) {
            // A copy of an earlier group: same family and name, another owner.
            const Group& original = groups[rnd.below(static_cast<int>(groups.size()))];
            gr.family = original.family;
            gr.name = original.name;
            gr.basedon = sqlText(original.pluginid);
        } else {
            gr.family = rnd.pick(families);
            gr.name = groupName(gr.family);
            if (gr.owner != kSyst && !teamOwned) userCreated.push_back(groups.size());
        }
        groups.push_back(gr);
    }
    // Rows the tool leaves out, or handles specially.
    const int others = std::max(10, p.groups / 5);
    for (int g = 0; g < others; ++g) {
        Group gr;
        gr.pluginid = id("p6UJ9A", nextPlugin++);
        gr.owner = owner();
        gr.createdate = date(rnd);
        gr.basedon = "NULL";
        if (rnd.chance(30)) {  // groups of other families
            gr.type = "8";
            gr.family = rnd.pick(kOtherFamilies);
            gr.name = std::string(rnd.pick(kAdjectives)) + " " + gr.family + "s";
        } else {  // other plugin types: views, reports, lookups of any family
            const char* const types[] = {"1", "5", "12", "19", "23"};
            gr.type = rnd.pick(types);
            gr.family = rnd.chance(70) ? rnd.pick(families) : rnd.pick(kOtherFamilies);
            gr.name = std::string(rnd.pick(kRegions)) + " " + gr.family + " View";
        }
        groups.push_back(gr);
    }
    // Hand-made cases: a family in other letter case, apostrophes, a group of
    // unknown type, a copy whose original is gone, everyone's standard groups.
    auto hand = [&](const char* type, const char* family, const std::string& name,
                    const std::string& ownerId, const char* basedon, const char* created) {
        groups.push_back(Group{id("p6UJ9A", nextPlugin++), type ? type : "", family, name, ownerId,
                               basedon ? sqlText(basedon) : "NULL",
                               created ? sqlText(created) : "NULL"});
    };
    const std::string obrien = users[1].userid, vandyke = users[4].userid,
                      smithNull = users[7].userid, annNull = users[8].userid,
                      guest = users[9].userid, brown = users[10].userid, brown2 = users[11].userid;
    hand("8", "Contact", "All Contacts", kSyst, nullptr, "2001-01-01T00:00:00");
    hand("8", "Account", "All Accounts", kSyst, nullptr, "2001-01-01T00:00:00");
    hand("8", "Opportunity", "Open Opportunities", kSyst, nullptr, nullptr);
    hand("8", "account", "Dublin accounts", obrien, nullptr, "2010-01-01T00:00:00");
    hand("8", "Contact", "O'Brien's Contacts", obrien, nullptr, "2006-03-17T09:30:00");
    hand(nullptr, "Account", "Legacy Accounts", vandyke, nullptr, "2002-02-02T00:00:00");
    hand("8", "Account", "Harbour Accounts", vandyke, nullptr, "2004-02-29T16:45:00");
    hand("8", "Opportunity", "Smith pipeline", smithNull, nullptr, "2010-10-10T10:10:10");
    hand("8", "Contact", "Ann's Contacts", annNull, nullptr, "2004-02-29T00:00:00");
    hand("8", "Opportunity", "Guest Deals", guest, nullptr, nullptr);
    hand("8", "Contact", "Hot Leads", brown2, nullptr, "2007-07-07T07:07:07");
    hand("8", "Contact", "Hot Leads", brown, nullptr, "2008-08-08T08:08:08");
    hand("8", "Opportunity", "Big Deals", brown, "p6UJ9A999999", "2009-01-01T12:00:00");
    w.nextPlugin = nextPlugin;
    return w;
}

void write(const World& w, std::ostream& out) {
    {
        Inserts ins(out,
                    "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname, "
                    "title, email)");
        for (const auto& u : w.users) {
            const std::string email = u.username + "@example.com";
            ins.row(sqlText(u.userid) + ", " + sqlText(u.username) + ", " +
                    nullable(u.hasLast ? &u.last : nullptr) + ", " +
                    nullable(u.hasFirst ? &u.first : nullptr) + ", " +
                    (u.type == 'P' ? "'Template'" : "'Account Manager'") + ", " + sqlText(email));
        }
    }
    {
        Inserts ins(out, "INSERT INTO sysdba.usersecurity (userid, usercode, type, enabled)");
        for (const auto& u : w.users) {
            if (u.type == 0) continue;
            ins.row(sqlText(u.userid) + ", " + sqlText(upper(u.username).substr(0, 32)) + ", '" +
                    std::string(1, u.type) + "', " + (u.type == 'R' ? "'F'" : "'T'"));
        }
    }
    {
        Inserts ins(out, "INSERT INTO sysdba.seccodes (seccodeid, seccodetype, seccodedesc)");
        ins.row(sqlText(kSyst) + ", 'G', 'Everyone'");
        for (const auto& [team, desc] : w.teams) ins.row(sqlText(team) + ", 'G', " + sqlText(desc));
        for (const auto& u : w.users) ins.row(sqlText(u.userid) + ", 'U', " + sqlText(u.username));
    }
    {
        Inserts ins(out, "INSERT INTO sysdba.secrights (accessid, seccodeid)");
        for (const auto& [access, code] : w.rights) ins.row(sqlText(access) + ", " + sqlText(code));
    }
    {
        Inserts ins(out,
                    "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, "
                    "basedon, createdate)");
        for (const auto& g : w.groups) {
            ins.row(sqlText(g.pluginid) + ", " + (g.type.empty() ? "NULL" : g.type) + ", " +
                    sqlText(g.family) + ", " + sqlText(g.name) + ", " + sqlText(g.owner) + ", " +
                    g.basedon + ", " + g.createdate);
        }
    }
}

// One day in the life of the database: about 1% of the users, of the grants
// and of the groups change (users retired, reinstated, renamed, added; grants
// given and taken back; groups renamed, some only in letter case, moved to
// another owner, removed, made), and now and then a team is renamed.
void nextDay(World& w, Random& rnd) {
    const auto percent = [](std::size_t n) { return std::max<int>(1, static_cast<int>(n / 100)); };
    auto& users = w.users;
    const int userChanges = percent(users.size());
    for (int i = 0; i < userChanges; ++i) {
        // As many users come as go, so that the database keeps its size.
        const int what = rnd.below(20);
        if (what == 0) {
            User u{id("U6UJ9A", ++w.nextUser), "", true, true, rnd.pick(kLastNames),
                   rnd.pick(kFirstNames),      'N'};
            u.username = lower(std::string(1, u.first[0]) + u.last) + std::to_string(w.nextUser);
            w.rights.insert({u.userid, u.userid});
            users.push_back(u);
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(rnd.below(static_cast<int>(users.size())));
        if (what == 1) {
            // Gone with their grants; the groups they owned stay, stranded.
            // The awkward users at the start stay.
            if (at < 20) continue;
            const std::string gone = users[at].userid;
            users[at] = users.back();
            users.pop_back();
            w.rights.erase(w.rights.lower_bound({gone, ""}), w.rights.upper_bound({gone, "\x7f"}));
            continue;
        }
        User& u = users[at];
        if (what < 9)
            u.type = u.type == 'R' ? 'N' : 'R';
        else if (what < 13)
            u.type = kTypes[rnd.below(static_cast<int>(std::strlen(kTypes)))];
        else if (what < 17) {
            u.hasLast = true;
            u.last = rnd.pick(kLastNames);
        } else {
            u.hasFirst = true;
            u.first = rnd.pick(kFirstNames);
        }
    }
    // Grants: as many taken back as given.
    const int grantChanges = percent(w.rights.size());
    for (int i = 0; i < grantChanges; ++i) {
        const auto& user = users[rnd.below(static_cast<int>(users.size()))];
        if (rnd.chance(50)) {
            const std::string code = w.teams[rnd.below(static_cast<int>(w.teams.size()))].first;
            w.rights.insert({user.userid, code});
        } else {
            auto at = w.rights.lower_bound({user.userid, ""});
            while (at != w.rights.end() && at->first == user.userid &&
                   (at->second == user.userid || at->second == kSyst))
                ++at;
            if (at != w.rights.end() && at->first == user.userid) w.rights.erase(at);
        }
    }
    auto& groups = w.groups;
    const char* const families[] = {"Account", "Contact", "Opportunity"};
    const int groupChanges = percent(groups.size());
    for (int i = 0; i < groupChanges; ++i) {
        // As many groups made as removed.
        const int what = rnd.below(20);
        if (what < 3 || groups.empty()) {
            Group g{
                id("p6UJ9B", ++w.nextPlugin), "8", rnd.pick(families), "", "", "NULL", date(rnd)};
            g.name = std::string(rnd.pick(kAdjectives)) + " " + g.family + " " +
                     std::to_string(w.nextPlugin);
            g.owner = users[rnd.below(static_cast<int>(users.size()))].userid;
            groups.push_back(g);
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(rnd.below(static_cast<int>(groups.size())));
        Group& g = groups[at];
        if (what < 7) {
            g.name = std::string(rnd.pick(kRegions)) + " " + g.name;
            if (g.name.size() > 64) g.name.resize(64);
        } else if (what < 9) {
            g.name = rnd.chance(50) ? upper(g.name) : lower(g.name);
        } else if (what < 17) {
            g.owner = rnd.chance(30) ? w.teams[rnd.below(static_cast<int>(w.teams.size()))].first
                                     : users[rnd.below(static_cast<int>(users.size()))].userid;
        } else {
            g = groups.back();
            groups.pop_back();
        }
    }
    if (rnd.chance(30)) {
        auto& team = w.teams[rnd.below(static_cast<int>(w.teams.size()))];
        team.second = std::string(rnd.pick(kRegions)) + " " + rnd.pick(kTeamNames);
    }
}

void generate(const Parameters& p, std::ostream& out) {
    Random rnd(p.seed);
    out << "-- Demonstration database: users of all seven types, teams granted to users,\n"
           "-- saved groups of the families Account, Contact and Opportunity, and rows the\n"
           "-- tool leaves out (other plugin types and families).\n"
           "-- Generated by demo_generator --users "
        << p.users << " --groups " << p.groups << " --grants " << p.grants << " --seed " << p.seed;
    if (p.day > 0) out << " --day " << p.day;
    out << "\n"
           "-- Rows for the tables of demo/crm_schema.sql. On a server: run that first, in\n"
           "-- a database whose schema sysdba exists, as a login whose default schema is\n"
           "-- sysdba.\n\n";
    World w = build(p, rnd);
    // Each day from its own numbers, so that day N is the same whatever came after.
    for (int day = 1; day <= p.day; ++day) {
        Random daily(p.seed * 1000003u + static_cast<uint64_t>(day));
        nextDay(w, daily);
    }
    write(w, out);
}

bool parseArgs(int argc, char** argv, Parameters& p) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return false;
        char* end = nullptr;
        const long long value = std::strtoll(argv[++i], &end, 10);
        if (*end != '\0' || value < 0 || value > 10'000'000) return false;
        if (arg == "--users")
            p.users = static_cast<int>(value);
        else if (arg == "--groups")
            p.groups = static_cast<int>(value);
        else if (arg == "--grants")
            p.grants = static_cast<int>(value);
        else if (arg == "--seed")
            p.seed = static_cast<uint64_t>(value);
        else if (arg == "--day")
            p.day = static_cast<int>(value);
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Parameters p;
    if (!parseArgs(argc, argv, p)) {
        std::cerr
            << "usage: demo_generator [--users N] [--groups N] [--grants N] [--seed N] [--day N]\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    generate(p, std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

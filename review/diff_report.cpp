/*
 * Formats each reported difference as it arrives, appends it to a temporary file and counts it by
 * kind; at the end it prints the counts and then copies the file after them. Each event method
 * raises its counter and passes the row to text() for the Text form or to change() for Csv and
 * Json. Both build the record in line_ and hand it to spool(), which only remembers a failed
 * write. writeTo() turns that into an exception before it prints, and must come after the last
 * event, since it rewinds the spool and closes the JSON array.
 */
#include "review/diff_report.h"

#include <stdexcept>
#ifdef _WIN32
#include <process.h>

#include <filesystem>
#endif

#include "text/text_forms.h"

namespace torvane::review {

namespace {

// Last name first; the parentheses appear only when there is a code: "Doe Jane (JD)", else "Doe
// Jane".
std::string userText(const RouteRow& u) {
    std::string t = u.lastname + " " + u.firstname;
    if (!u.usercode.empty()) t += " (" + u.usercode + ")";
    return t;
}

// Leaves userid empty, which change() takes as the mark of a change that concerns every user.
RouteRow everyUserRow(const GroupKey& g) {
    RouteRow r;
    r.family = g.family;
    r.name = g.name;
    r.route = Route::Everyone;
    r.viaId = kEveryoneOwner;
    return r;
}

}  // namespace

// Windows' tmpfile() makes it in the root of the drive, where a user may
// not write, so there it is a file of the user's temporary folder opened to be
// deleted on close.
std::FILE* temporarySpool() {
#ifdef _WIN32
    // Tells apart several spools of one process, as the process id does between processes: process
    // 4120 makes names ending in 4120-0.tmp, then 4120-1.tmp.
    static unsigned counter = 0;
    std::error_code ec;
    const auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) return nullptr;
    const auto name = dir / ("torvane-access-diff-" + std::to_string(_getpid()) + "-" +
                             std::to_string(counter++) + ".tmp");
    // Binary mode keeps the line ends as they were formatted; D deletes the file on close, and T
    // asks the system to keep it in memory where it can.
    return _wfopen(name.c_str(), L"w+bTD");
#else
    return std::tmpfile();
#endif
}

DiffReport::DiffReport(AnswerFormat format, std::string oldName, std::string newName)
    : format_(format), oldName_(std::move(oldName)), newName_(std::move(newName)) {
    spool_ = temporarySpool();
    // Past this check spool_ is never null, so the other methods use it without testing it.
    if (!spool_) throw std::runtime_error("cannot make a temporary file for the changes");
}

DiffReport::~DiffReport() {
    if (spool_) std::fclose(spool_);
}

// A short write sets a flag that stays set, so a merge under way is not interrupted and the loss
// is still reported by writeTo().
void DiffReport::spool(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), spool_) != text.size()) spoolFailed_ = true;
}

void DiffReport::change(const char* kind, const RouteRow& r, const std::string& oldType) {
    // Csv and Json; a change's text is built into one buffer kept for every
    // change, as millions of them may come.
    std::string& o = line_;
    o.clear();
    if (format_ == AnswerFormat::Csv) {
        // Thirteen values in the column order of kDiffCsvHeader, `count` empty. The route enum
        // holds some value even in a row about a user alone, so an empty family blanks its column.
        o = csvRecord({kind, "", r.lastname, r.firstname, r.usercode, r.type, oldType, r.userid,
                       r.family, r.name, r.family.empty() ? std::string_view() : routeName(r.route),
                       r.viaId, r.viaName});
    } else {
        // `name` is appended raw and brings its own comma, quotes and colon; only the value is
        // escaped.
        const auto field = [&](const char* name, std::string_view value) {
            o += name;
            appendJsonString(o, value);
        };
        // The separator goes before a record because nobody knows yet whether another follows. It
        // relies on changes_ being raised only after the record is built: 0 gives no comma, 1 or
        // more does.
        o += changes_ ? ",\n{" : "\n{";
        field("\"change\":", kind);
        const bool everyUser = r.userid.empty();
        o += everyUser ? ",\"every_user\":true" : ",\"every_user\":false";
        if (!everyUser) {
            field(",\"lastname\":", r.lastname);
            field(",\"firstname\":", r.firstname);
            field(",\"usercode\":", r.usercode);
            field(",\"type\":", r.type);
            // Wrapped in a string_view to compare characters; a bare == would compare two
            // pointers.
            if (std::string_view(kind) == "type_changed") field(",\"old_type\":", oldType);
            field(",\"userid\":", r.userid);
        }
        if (!r.family.empty()) {
            field(",\"family\":", r.family);
            field(",\"name\":", r.name);
            field(",\"route\":", routeName(r.route));
            field(",\"via_id\":", r.viaId);
            if (!everyUser) field(",\"via_name\":", r.viaName);
        }
        o += '}';
    }
    spool(o);
    ++changes_;
}

// The parts may view temporaries such as userText(r), which live until the call ends, so they are
// copied into line_ here. None may view line_ itself, which is cleared first.
void DiffReport::text(std::initializer_list<std::string_view> parts) {
    line_.clear();
    for (const std::string_view part : parts) line_ += part;
    line_ += '\n';
    spool(line_);
    ++changes_;
}

void DiffReport::everyUserGained(const GroupKey& g) {
    ++counts_.everyUserGained;
    if (format_ != AnswerFormat::Text) return change("every_user_gained", everyUserRow(g), "");
    text({"gained: every user sees ", g.family, "/", g.name, " through everyone (", kEveryoneOwner,
          ")"});
}

void DiffReport::everyUserLost(const GroupKey& g) {
    ++counts_.everyUserLost;
    if (format_ != AnswerFormat::Text) return change("every_user_lost", everyUserRow(g), "");
    text({"lost: every user sees ", g.family, "/", g.name, " through everyone (", kEveryoneOwner,
          ")"});
}

namespace {

// Drops the route columns, so that family is empty and change() writes a record about the user
// alone.
RouteRow userColumns(const RouteRow& r) {
    RouteRow u;
    u.lastname = r.lastname;
    u.firstname = r.firstname;
    u.usercode = r.usercode;
    u.type = r.type;
    u.userid = r.userid;
    return u;
}

}  // namespace

void DiffReport::userAdded(const RouteRow& r) {
    ++counts_.usersAdded;
    if (format_ != AnswerFormat::Text) return change("user_added", userColumns(r), "");
    text({"added: user ", userText(r), ", id ", r.userid, ", type ", r.type});
}

void DiffReport::userRemoved(const RouteRow& r) {
    ++counts_.usersRemoved;
    if (format_ != AnswerFormat::Text) return change("user_removed", userColumns(r), "");
    text({"removed: user ", userText(r), ", id ", r.userid, ", type ", r.type});
}

// `r` carries the new type; the earlier one comes only in `oldType`.
void DiffReport::typeChanged(const RouteRow& r, const std::string& oldType) {
    ++counts_.typesChanged;
    if (format_ != AnswerFormat::Text) return change("type_changed", userColumns(r), oldType);
    text({"type changed: ", userText(r), ", id ", r.userid, ", from ", oldType, " to ", r.type});
}

void DiffReport::routeGained(const RouteRow& r) {
    ++counts_.routesGained;
    if (format_ != AnswerFormat::Text) return change("route_gained", r, "");
    text({"gained: ", userText(r), " sees ", r.family, "/", r.name, " through ", routeText(r)});
}

void DiffReport::routeLost(const RouteRow& r) {
    ++counts_.routesLost;
    if (format_ != AnswerFormat::Text) return change("route_lost", r, "");
    text({"lost: ", userText(r), " sees ", r.family, "/", r.name, " through ", routeText(r)});
}

void DiffReport::writeTo(std::ostream& out) {
    // Flushing forces out what is still buffered, so a full disk shows here, while `out` is
    // untouched.
    if (spoolFailed_ || std::fflush(spool_) != 0)
        throw std::runtime_error("cannot write the changes to a temporary file");
    const DiffCounts& c = counts_;
    const std::pair<const char*, long> kinds[] = {{"every_user_gained", c.everyUserGained},
                                                  {"every_user_lost", c.everyUserLost},
                                                  {"user_added", c.usersAdded},
                                                  {"user_removed", c.usersRemoved},
                                                  {"type_changed", c.typesChanged},
                                                  {"route_gained", c.routesGained},
                                                  {"route_lost", c.routesLost}};
    switch (format_) {
        case AnswerFormat::Text:
            out << "Changes from " << oldName_ << " to " << newName_ << ": "
                << (c.total() == 0 ? "none" : std::to_string(c.total())) << "\n";
            out << "  every user's groups gained: " << c.everyUserGained << "\n"
                << "  every user's groups lost: " << c.everyUserLost << "\n"
                << "  users added: " << c.usersAdded << "\n"
                << "  users removed: " << c.usersRemoved << "\n"
                << "  types changed: " << c.typesChanged << "\n"
                << "  routes gained: " << c.routesGained << "\n"
                << "  routes lost: " << c.routesLost << "\n";
            break;
        case AnswerFormat::Csv:
            out << kDiffCsvHeader << "\r\n";
            // A kind with no changes still gets its record, with 0, so the summary is seven
            // records long whatever was found.
            for (const auto& [kind, n] : kinds)
                out << csvRecord(
                    {kind, std::to_string(n), "", "", "", "", "", "", "", "", "", "", ""});
            break;
        case AnswerFormat::Json:
            // Leaves the "changes" array open for the spooled records; the last line of the method
            // closes it.
            out << "{\"old\":" << jsonString(oldName_) << ",\"new\":" << jsonString(newName_)
                << ",\"summary\":{";
            for (std::size_t i = 0; i < std::size(kinds); ++i)
                out << (i ? "," : "") << "\"" << kinds[i].first << "\":" << kinds[i].second;
            out << ",\"total\":" << c.total() << "},\"changes\":[";
            break;
    }
    // rewind() also clears the stream's error mark, so the ferror() below speaks of reading alone;
    // failed writes had to be checked before.
    std::rewind(spool_);
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, spool_);
        // fread() gives 0 at the end and on an error alike, hence the check after the loop.
        if (n == 0) break;
        out.write(buffer, static_cast<std::streamsize>(n));
    }
    if (std::ferror(spool_)) throw std::runtime_error("cannot read back the changes");
    // Without changes the array closes at once, as []; otherwise the bracket gets its own line.
    if (format_ == AnswerFormat::Json) out << (changes_ ? "\n]}\n" : "]}\n");
}

}  // namespace torvane::review

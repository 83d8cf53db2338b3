#include "review/diff_report.h"

#include <stdexcept>
#ifdef _WIN32
#include <process.h>

#include <filesystem>
#endif

#include "text/text_forms.h"

namespace torvane::review {

namespace {

std::string userText(const RouteRow& u) {
    std::string t = u.lastname + " " + u.firstname;
    if (!u.usercode.empty()) t += " (" + u.usercode + ")";
    return t;
}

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
    static unsigned counter = 0;
    std::error_code ec;
    const auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) return nullptr;
    const auto name = dir / ("torvane-access-diff-" + std::to_string(_getpid()) + "-" +
                             std::to_string(counter++) + ".tmp");
    return _wfopen(name.c_str(), L"w+bTD");
#else
    return std::tmpfile();
#endif
}

DiffReport::DiffReport(AnswerFormat format, std::string oldName, std::string newName)
    : format_(format), oldName_(std::move(oldName)), newName_(std::move(newName)) {
    spool_ = temporarySpool();
    if (!spool_) throw std::runtime_error("cannot make a temporary file for the changes");
}

DiffReport::~DiffReport() {
    if (spool_) std::fclose(spool_);
}

void DiffReport::spool(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), spool_) != text.size()) spoolFailed_ = true;
}

void DiffReport::change(const char* kind, const RouteRow& r, const std::string& oldType,
                        const std::string& text) {
    switch (format_) {
        case AnswerFormat::Text:
            spool(text + "\n");
            break;
        case AnswerFormat::Csv:
            spool(csvRecord({kind, "", r.lastname, r.firstname, r.usercode, r.type, oldType,
                             r.userid, r.family, r.name,
                             r.family.empty() ? std::string_view() : routeName(r.route), r.viaId,
                             r.viaName}));
            break;
        case AnswerFormat::Json: {
            std::string o = changes_ ? ",\n{" : "\n{";
            o += "\"change\":" + jsonString(kind);
            const bool everyUser = r.userid.empty();
            o += ",\"every_user\":" + std::string(everyUser ? "true" : "false");
            if (!everyUser) {
                o += ",\"lastname\":" + jsonString(r.lastname) +
                     ",\"firstname\":" + jsonString(r.firstname) +
                     ",\"usercode\":" + jsonString(r.usercode) + ",\"type\":" + jsonString(r.type);
                if (std::string_view(kind) == "type_changed")
                    o += ",\"old_type\":" + jsonString(oldType);
                o += ",\"userid\":" + jsonString(r.userid);
            }
            if (!r.family.empty()) {
                o += ",\"family\":" + jsonString(r.family) + ",\"name\":" + jsonString(r.name) +
                     ",\"route\":" + jsonString(routeName(r.route)) +
                     ",\"via_id\":" + jsonString(r.viaId);
                if (!everyUser) o += ",\"via_name\":" + jsonString(r.viaName);
            }
            spool(o + "}");
            break;
        }
    }
    ++changes_;
}

void DiffReport::everyUserGained(const GroupKey& g) {
    ++counts_.everyUserGained;
    change("every_user_gained", everyUserRow(g), "",
           "gained: every user sees " + g.family + "/" + g.name + " through everyone (" +
               kEveryoneOwner + ")");
}

void DiffReport::everyUserLost(const GroupKey& g) {
    ++counts_.everyUserLost;
    change("every_user_lost", everyUserRow(g), "",
           "lost: every user sees " + g.family + "/" + g.name + " through everyone (" +
               kEveryoneOwner + ")");
}

namespace {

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
    change("user_added", userColumns(r), "",
           "added: user " + userText(r) + ", id " + r.userid + ", type " + r.type);
}

void DiffReport::userRemoved(const RouteRow& r) {
    ++counts_.usersRemoved;
    change("user_removed", userColumns(r), "",
           "removed: user " + userText(r) + ", id " + r.userid + ", type " + r.type);
}

void DiffReport::typeChanged(const RouteRow& r, const std::string& oldType) {
    ++counts_.typesChanged;
    change("type_changed", userColumns(r), oldType,
           "type changed: " + userText(r) + ", id " + r.userid + ", from " + oldType + " to " +
               r.type);
}

void DiffReport::routeGained(const RouteRow& r) {
    ++counts_.routesGained;
    change(
        "route_gained", r, "",
        "gained: " + userText(r) + " sees " + r.family + "/" + r.name + " through " + routeText(r));
}

void DiffReport::routeLost(const RouteRow& r) {
    ++counts_.routesLost;
    change(
        "route_lost", r, "",
        "lost: " + userText(r) + " sees " + r.family + "/" + r.name + " through " + routeText(r));
}

void DiffReport::writeTo(std::ostream& out) {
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
            for (const auto& [kind, n] : kinds)
                out << csvRecord(
                    {kind, std::to_string(n), "", "", "", "", "", "", "", "", "", "", ""});
            break;
        case AnswerFormat::Json:
            out << "{\"old\":" << jsonString(oldName_) << ",\"new\":" << jsonString(newName_)
                << ",\"summary\":{";
            for (std::size_t i = 0; i < std::size(kinds); ++i)
                out << (i ? "," : "") << "\"" << kinds[i].first << "\":" << kinds[i].second;
            out << ",\"total\":" << c.total() << "},\"changes\":[";
            break;
    }
    std::rewind(spool_);
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, spool_);
        if (n == 0) break;
        out.write(buffer, static_cast<std::streamsize>(n));
    }
    if (std::ferror(spool_)) throw std::runtime_error("cannot read back the changes");
    if (format_ == AnswerFormat::Json) out << (changes_ ? "\n]}\n" : "]}\n");
}

}  // namespace torvane::review

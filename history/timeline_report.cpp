/*
 * Writes a finished timeline as text, CSV or JSON: first its access periods, then its changes,
 * each in the order the timeline holds them. writeTimeline picks the form and streams straight to
 * `out`, while the small functions before it turn one user, access, change or moment into a
 * string. Nothing is sorted or filtered here, and no state is kept between calls. A Between with a
 * missing end gets its own wording in text, an empty field in CSV and null in JSON.
 */
#include "history/timeline_report.h"

#include "history/moment.h"
#include "text/text_forms.h"

namespace torvane::history {

namespace {

// The brackets come only with a usercode, so a user without one does not end in "()".
std::string userText(const RouteRow& r) {
    std::string text = r.lastname + " " + r.firstname;
    if (!r.usercode.empty()) text += " (" + r.usercode + ")";
    return text;
}

// A period's first half, as --user and --group say a route.
std::string accessText(const AccessPeriod& p) {
    // `route` still gives the group here, but its user fields are not read.
    if (p.everyUser)
        return "Every user sees " + p.route.family + "/" + p.route.name + " through everyone (" +
               kEveryoneOwner + ")";
    return userText(p.route) + " sees " + p.route.family + "/" + p.route.name + " through " +
           routeText(p.route);
}

// An empty type reads "none", so a sentence keeps both its ends: from "" to "r" gives "changed
// from none to r (retired)". The letter keeps its stored case.
std::string typeText(const std::string& type) {
    if (type.empty()) return "none";
    return type == "R" || type == "r" ? type + " (retired)" : type;
}

// The kind decides what oldValue and newValue hold: a type, a name or an owner. Kinds that add or
// create read only newValue, those that remove only oldValue, and those that change read both; for
// a whole user neither is read.
std::string changeText(const TimelineChange& c) {
    const std::string group = c.subject.family + "/" + c.subject.name;
    switch (c.kind) {
        case TimelineChange::UserAdded:
            return "the user " + userText(c.subject) + ", id " + c.subject.userid + ", was added";
        case TimelineChange::UserRemoved:
            return "the user " + userText(c.subject) + ", id " + c.subject.userid + ", was removed";
        case TimelineChange::SecurityRowAdded:
            return "a security row of type " + typeText(c.newValue) + " was added for " +
                   userText(c.subject);
        case TimelineChange::SecurityRowRemoved:
            return "the security row of " + userText(c.subject) + " (type " + typeText(c.oldValue) +
                   ") was removed";
        case TimelineChange::TypeChanged:
            return "the type of " + userText(c.subject) + " changed from " + typeText(c.oldValue) +
                   " to " + typeText(c.newValue);
        case TimelineChange::GroupCreated:
            return group + " was created, owned by " + c.newValue;
        case TimelineChange::GroupRenamed:
            return group + " was renamed from " + c.oldValue + " to " + c.newValue;
        case TimelineChange::OwnerChanged:
            return "the owner of " + group + " changed from " + c.oldValue + " to " + c.newValue;
        case TimelineChange::GroupRemoved:
            return group + " was removed (owned by " + c.oldValue + ")";
    }
    // Reached only when `kind` is none of the cases above. As the switch has no default, a
    // compiler can warn about a kind that has no sentence yet.
    return "";
}

std::string iso(const std::optional<RecordingInfo>& r) {
    return r ? isoMoment(r->takenAt) : std::string();
}

// The null is written bare, without quotes, so a program can tell a missing recording from an
// empty text.
std::string jsonMoment(const std::optional<RecordingInfo>& r) {
    return r ? jsonString(isoMoment(r->takenAt)) : std::string("null");
}

}  // namespace

// Only `after` may be missing, meaning that no earlier recording lacked the access. `by` is
// dereferenced unchecked and must be set.
std::string beganText(const Between& began) {
    if (!began.after) return "held at the first recording, " + formatMoment(began.by->takenAt);
    return "began between " + formatMoment(began.after->takenAt) + " and " +
           formatMoment(began.by->takenAt);
}

// The mirror of beganText: `by` may be missing, while `after`, the last recording that still had
// the access, must be set.
std::string endedText(const Between& ended) {
    if (!ended.by) return "still held at the last recording, " + formatMoment(ended.after->takenAt);
    return "ended between " + formatMoment(ended.after->takenAt) + " and " +
           formatMoment(ended.by->takenAt);
}

void writeTimeline(std::ostream& out, const Timeline& t, review::AnswerFormat format) {
    switch (format) {
        case review::AnswerFormat::Text:
            for (const auto& p : t.periods)
                out << accessText(p) << ": " << beganText(p.began) << "; " << endedText(p.ended)
                    << "\n";
            for (const auto& c : t.changes) {
                // A change lies between two recordings, so both ends must be set; unlike a period,
                // it has no wording for a missing one.
                const std::string when = "Between " + formatMoment(c.when.after->takenAt) +
                                         " and " + formatMoment(c.when.by->takenAt);
                out << when << ": " << changeText(c) << "\n";
            }
            break;
        case review::AnswerFormat::Csv:
            out << kTimelineCsvHeader << "\r\n";
            for (const auto& p : t.periods) {
                const RouteRow& r = p.route;
                // The fields go by position and must keep the order and number of
                // kTimelineCsvHeader, 17 in all. The two empty ones are old_value and new_value,
                // which an access does not have.
                out << csvRecord({"access", r.lastname, r.firstname, r.usercode, r.type, r.userid,
                                  r.family, r.name, routeName(r.route), r.viaId, r.viaName, "", "",
                                  iso(p.began.after), iso(p.began.by), iso(p.ended.after),
                                  iso(p.ended.by)});
            }
            for (const auto& c : t.changes) {
                const RouteRow& r = c.subject;
                // Also 17 fields: three empty ones stand for route, via_id and via_name, and the
                // last two for ended_after and ended_by, since a change has one interval only.
                out << csvRecord({changeName(c.kind), r.lastname, r.firstname, r.usercode, r.type,
                                  r.userid, r.family, r.name, "", "", "", c.oldValue, c.newValue,
                                  iso(c.when.after), iso(c.when.by), "", ""});
            }
            break;
        case review::AnswerFormat::Json: {
            // front() and back() need at least one recording, so a timeline without any must not
            // be written as JSON. The text and CSV forms do not read `recordings`.
            out << "{\"recordings\":{\"first\":"
                << jsonString(isoMoment(t.recordings.front().takenAt))
                << ",\"last\":" << jsonString(isoMoment(t.recordings.back().takenAt))
                << ",\"count\":" << t.recordings.size() << "},\n\"access\":[";
            bool first = true;
            for (const auto& p : t.periods) {
                const RouteRow& r = p.route;
                out << (first ? "\n" : ",\n")
                    << "{\"every_user\":" << (p.everyUser ? "true" : "false");
                // The user's keys are left out here, not written empty, so a program should look
                // at every_user before it reads them.
                if (!p.everyUser)
                    out << ",\"lastname\":" << jsonString(r.lastname)
                        << ",\"firstname\":" << jsonString(r.firstname)
                        << ",\"usercode\":" << jsonString(r.usercode)
                        << ",\"type\":" << jsonString(r.type)
                        << ",\"userid\":" << jsonString(r.userid);
                out << ",\"family\":" << jsonString(r.family) << ",\"name\":" << jsonString(r.name)
                    << ",\"route\":" << jsonString(routeName(r.route))
                    << ",\"via_id\":" << jsonString(r.viaId)
                    << ",\"via_name\":" << jsonString(r.viaName)
                    << ",\"began\":{\"after\":" << jsonMoment(p.began.after)
                    << ",\"by\":" << jsonMoment(p.began.by)
                    << "},\"ended\":{\"after\":" << jsonMoment(p.ended.after)
                    << ",\"by\":" << jsonMoment(p.ended.by) << "}}";
                first = false;
            }
            // An empty list closes at once as "[]"; after entries the bracket goes on a line of
            // its own. `first` is then set again, or the first change would begin with a comma.
            out << (first ? "],\n\"changes\":[" : "\n],\n\"changes\":[");
            first = true;
            for (const auto& c : t.changes) {
                const RouteRow& r = c.subject;
                // This leans on the order of the enumerators: the kinds about a user must come up
                // to TypeChanged and those about a group after it. A kind put on the wrong side
                // would be written with the wrong keys.
                const bool user = c.kind <= TimelineChange::TypeChanged;
                out << (first ? "\n" : ",\n") << "{\"change\":" << jsonString(changeName(c.kind));
                if (user)
                    out << ",\"lastname\":" << jsonString(r.lastname)
                        << ",\"firstname\":" << jsonString(r.firstname)
                        << ",\"usercode\":" << jsonString(r.usercode)
                        << ",\"type\":" << jsonString(r.type)
                        << ",\"userid\":" << jsonString(r.userid);
                else
                    out << ",\"family\":" << jsonString(r.family)
                        << ",\"name\":" << jsonString(r.name);
                // Both keys are written for every kind, as empty strings where the kind has no
                // such value.
                out << ",\"old\":" << jsonString(c.oldValue)
                    << ",\"new\":" << jsonString(c.newValue)
                    << ",\"after\":" << jsonMoment(c.when.after)
                    << ",\"by\":" << jsonMoment(c.when.by) << "}";
                first = false;
            }
            out << (first ? "]}\n" : "\n]}\n");
            break;
        }
    }
}

}  // namespace torvane::history

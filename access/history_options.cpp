/*
 * Records the connected database into a history file, and answers timeline and difference
 * questions from such a file. The questions open it through openHistory, which settles the path
 * from the option or the stored settings, while record is handed its path. Answers go to standard
 * output and remarks to standard error, so a redirected answer stays free of them. Each operation
 * returns a status that tells, for example, changes from no changes.
 */
#include "access/history_options.h"

#include <cstdio>
#include <ctime>
#include <sstream>

#include "access/console.h"
#include "access/history_questions.h"
#include "access/program.h"
#include "history/moment.h"
#include "history/timeline.h"
#include "history/timeline_report.h"
#include "review/diff_report.h"

namespace torvane::access {

// `option` serves only to name the culprit in the error message.
int64_t momentArgument(const char* option, const std::string& text) {
    const auto moment = history::parseMoment(text);
    if (!moment)
        throw UsageError{std::string(option) + " takes " + history::kMomentForms + ", not \"" +
                         text + "\"."};
    return *moment;
}

std::string historyPath(const HistoryOptions& o, config& cfg) {
    // The option wins, and the stored settings are then not read, so `cfg` stays as it was.
    if (o.file) return *o.file;
    cfg.readStored();
    if (cfg.historyFile().empty())
        throw Failure{
            "No history file is set: give --history FILE, or set one beside the connection "
            "with Tools, Configuration in Torvane."};
    return cfg.historyFile();
}

std::unique_ptr<history::HistoryFile> openHistory(const HistoryOptions& o, config& cfg) {
    return history::HistoryFile::openForReading(historyPath(o, cfg));
}

int record(const std::string& path, config& cfg) {
    auto history = history::HistoryFile::openForRecording(path);
    const history::HistoryOrigin origin{cfg.server(), cfg.alias()};
    const history::RecordOutcome outcome =
        history->record(cfg.conn(), origin, static_cast<int64_t>(std::time(nullptr)));
    const std::string when = history::formatMoment(outcome.recording.takenAt);
    // Gets a status of its own, so a script can tell a recording that added nothing from one with
    // changes.
    if (outcome.recording.changes == 0) {
        std::fprintf(stderr,
                     "torvane-access: recorded %s into %s: nothing had changed since the last "
                     "recording\n",
                     when.c_str(), path.c_str());
        return kRecordedNoChange;
    }
    std::fprintf(stderr, "torvane-access: recorded %s into %s: %ld row versions began or ended\n",
                 when.c_str(), path.c_str(), outcome.recording.changes);
    return kOk;
}

int timeline(const HistoryOptions& o, config& cfg, const std::optional<std::string>& user,
             const std::optional<GroupKey>& group, Format format) {
    auto history = openHistory(o, cfg);
    history::Timeline found;
    // Progress redraws one line with "\r", which suits a terminal but would clutter a log, so
    // otherwise an empty function is passed.
    const bool terminal = errorIsTerminal();
    const auto notFound = history::timeline(
        *history, {user, group}, found,
        terminal
            ? std::function<void(std::size_t, std::size_t)>([](std::size_t done, std::size_t all) {
                  std::fprintf(stderr, "\rtorvane-access: %zu of %zu recordings read", done, all);
                  if (done >= all) std::fputs("\n", stderr);
                  std::fflush(stderr);
              })
            : std::function<void(std::size_t, std::size_t)>());
    if (notFound) {
        std::fprintf(stderr, "torvane-access: %s\n", notFound->what.c_str());
        return kNotFound;
    }
    const std::string range = "Over the " + std::to_string(found.recordings.size()) +
                              " recordings from " +
                              history::formatMoment(found.recordings.front().takenAt) + " to " +
                              history::formatMoment(found.recordings.back().takenAt);
    // In text the range opens the answer itself. In CSV it would break the table, so it goes to
    // standard error; JSON gets no such line here.
    if (format == Format::Text)
        std::cout << range << "\n";
    else if (format == Format::Csv)
        std::fprintf(stderr, "torvane-access: %s\n", range.c_str());
    history::writeTimeline(std::cout, found, answerFormat(format));
    return written(kOk);
}

// o.since must hold a value, since it is dereferenced without a test.
int diffSince(const HistoryOptions& o, config& cfg, Format format) {
    auto history = openHistory(o, cfg);
    // The names the report gives the two sides are only known once the
    // moments have found their recordings; a first look finds them.
    const auto recordings = history->recordings();
    // Gives an empty name when no recording stands at that moment. It need not raise, because
    // diffMoments looks the moment up again and throws NotRecorded.
    const auto standing = [&](int64_t moment) {
        const auto at = history::recordingAt(recordings, moment);
        return at ? "the recording of " + history::formatMoment(at->recording.takenAt)
                  : std::string();
    };
    const std::string oldName = standing(*o.since);
    // Without --until the newer side is the last recording, the same choice diffMoments makes.
    const std::string newName =
        o.until ? standing(*o.until)
                : (recordings.empty() ? std::string() : standing(recordings.back().takenAt));
    review::DiffReport report(answerFormat(format), oldName, newName);
    // The report is the sink that takes in the changes, so this must run before writeTo and
    // counts. If it raises, nothing has yet been printed here.
    diffMoments(*history, *o.since, o.until, report);
    if (format == Format::Csv)
        std::fprintf(stderr, "torvane-access: changes from %s to %s\n", oldName.c_str(),
                     newName.c_str());
    report.writeTo(std::cout);
    // A total of 0 gives kOk and a total of 3 gives kChanges.
    return written(report.counts().total() == 0 ? kOk : kChanges);
}

}  // namespace torvane::access

#include "access/history_questions.h"

#include <cstdio>

#include "access/access_report.h"
#include "history/moment.h"
#include "review/diff_report.h"
#include "review/snapshot.h"

namespace torvane::access {

namespace {

std::string rangeOf(const std::vector<history::RecordingInfo>& recordings) {
    if (recordings.empty()) return "the history holds no recording yet";
    if (recordings.size() == 1)
        return "the history holds one recording, " + history::formatMoment(recordings[0].takenAt);
    return "the history holds recordings from " +
           history::formatMoment(recordings.front().takenAt) + " to " +
           history::formatMoment(recordings.back().takenAt);
}

history::StandingRecording standingAt(const std::vector<history::RecordingInfo>& recordings,
                                      int64_t moment) {
    const auto standing = history::recordingAt(recordings, moment);
    if (!standing)
        throw NotRecorded{"Nothing was recorded at or before " + history::formatMoment(moment) +
                          ": " + rangeOf(recordings) + "."};
    return *standing;
}

// A temporary file, gone when closed.
struct Spool {
    Spool() : file(review::temporarySpool()) {
        if (!file) throw std::runtime_error("cannot make a temporary file for the comparison");
    }
    ~Spool() { std::fclose(file); }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    std::FILE* file;
};

}  // namespace

AsOf openAsOf(history::HistorySource& history, int64_t moment, AsOfReads reads) {
    AsOf asOf{standingAt(history.recordings(), moment), nullptr};
    const auto& recording = asOf.standing.recording;
    switch (reads) {
        case AsOfReads::SomeRows:
            asOf.conn = history.openAsOf(recording);
            break;
        case AsOfReads::EveryUsersRoutes:
            asOf.conn = history.openAsOfCopy(recording, history::CopyFor::EveryUsersRoutes);
            break;
        case AsOfReads::EveryRow:
            asOf.conn = history.openAsOfCopy(recording, history::CopyFor::AnyQuestion);
            break;
    }
    return asOf;
}

std::string recordingBanner(const history::StandingRecording& standing) {
    std::string text = "as recorded " + history::formatMoment(standing.recording.takenAt);
    if (standing.next)
        return text + "; next recording " + history::formatMoment(standing.next->takenAt);
    return text + ", the last recording";
}

DiffMoments diffMoments(history::HistorySource& history, int64_t since,
                        std::optional<int64_t> until, review::DiffSink& sink) {
    const auto recordings = history.recordings();
    DiffMoments moments{
        standingAt(recordings, since),
        until ? standingAt(recordings, *until)
              : standingAt(recordings, recordings.empty() ? since : recordings.back().takenAt)};
    if (until && *until < since)
        throw NotRecorded{"--until " + history::formatMoment(*until) + " is before --since " +
                          history::formatMoment(since) + "."};

    // The older state written as --all --format csv writes it, then read back
    // by the snapshot reader: the comparison is the one of two snapshot files.
    Spool spool;
    {
        auto older = history.openAsOf(moments.since.recording);
        auto writer = makeWriter(Format::Csv, spool.file);
        answer(*older, Question{}, *writer);
    }
    if (std::fflush(spool.file) != 0 || std::ferror(spool.file))
        throw std::runtime_error("cannot write the temporary file for the comparison");
    std::rewind(spool.file);
    review::SnapshotReader reader(
        spool.file, "the recording of " + history::formatMoment(moments.since.recording.takenAt));
    auto newer = history.openAsOf(moments.until.recording);
    review::diffSnapshotWithDatabase([&] { return reader.next(); }, review::SnapshotForm::Compact,
                                     *newer, sink);
    return moments;
}

}  // namespace torvane::access

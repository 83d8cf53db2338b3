// The questions of torvane-access asked of a recorded history instead of the
// live database: which recording stands at a moment and what the answer says
// of it, and what --diff of two moments would report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/database.h"
#include "history/history_file.h"
#include "review/snapshot_diff.h"

namespace torvane::access {

// A moment the history cannot answer for: before its first recording, or no
// recording at all. `what` says the recorded range.
struct NotRecorded {
    std::string what;
};

// The recording standing at `moment` and a connection on the tables as they
// stood then. Throws NotRecorded.
struct AsOf {
    history::StandingRecording standing;
    std::unique_ptr<Connection> conn;
};
AsOf openAsOf(history::HistorySource& history, int64_t moment);

// "as recorded 2026-06-30 02:00; next recording 2026-07-01 02:00", or
// "as recorded 2026-07-05 02:00, the last recording".
std::string recordingBanner(const history::StandingRecording& standing);

// What `--diff` of a snapshot of everyone's access written at `since` and one
// written at `until` (the last recording when not given) would report, into
// `sink`. The older answer is written in the snapshot's own form on a thread
// of its own, through a pipe, and the newer state walked on another, and the
// two are merged on the calling thread as they come, so the two states are
// walked at once and memory stays that of the two connections, the pipe's
// buffer and a few blocks of records. Failures raise as the two walks one
// after the other would raise them, the older's first; no thread outlives the
// call. Throws NotRecorded when `since` (or `until`) is before the first
// recording, and a usage-like NotRecorded when `until` is before `since`.
struct DiffMoments {
    history::StandingRecording since, until;
};
DiffMoments diffMoments(history::HistorySource& history, int64_t since,
                        std::optional<int64_t> until, review::DiffSink& sink);

}  // namespace torvane::access

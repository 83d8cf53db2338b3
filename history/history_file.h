// The history file: recordings of the rows the visibility statements read
// (userinfo, usersecurity, seccodes, secrights, plugin), kept as row versions
// valid from the recording that first saw them until the one that saw them
// change or go. A file of the embedded engine, readable by its owner only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/database.h"
#include "history/history_source.h"

namespace torvane::history {

// The database a history belongs to, as the connection named it.
struct HistoryOrigin {
    std::string server;
    std::string database;
    friend bool operator==(const HistoryOrigin&, const HistoryOrigin&) = default;
};

struct RecordOutcome {
    RecordingInfo recording;  // recording.changes == 0: nothing had changed
};

class HistoryFile : public HistorySource {
  public:
    // Opens the history at `path` for questions. Raises kNotAHistory,
    // kNewerHistory (naming the file) and leaves the file untouched.
    static std::unique_ptr<HistoryFile> openForReading(const std::string& path);
    // Opens the history at `path` for a recording, making it (owner only)
    // when there is none yet. Same refusals as openForReading.
    static std::unique_ptr<HistoryFile> openForRecording(const std::string& path);

    ~HistoryFile() override = default;

    // The database recorded so far; nullopt before the first recording.
    virtual std::optional<HistoryOrigin> origin() = 0;

    // Reads the security tables from `live` and records them as of `takenAt`
    // (UTC seconds) in one transaction. Raises kOtherDatabase, kClockWentBack,
    // kRecordingBusy, kRecordingFailed; the file is then as it was.
    virtual RecordOutcome record(Connection& live, const HistoryOrigin& origin,
                                 int64_t takenAt) = 0;
};

// The recording that stood at `moment` (UTC seconds): the last one taken at or
// before it, and the one after it when there is one. nullopt before the first.
struct StandingRecording {
    RecordingInfo recording;
    std::optional<RecordingInfo> next;
};
std::optional<StandingRecording> recordingAt(const std::vector<RecordingInfo>& recordings,
                                             int64_t moment);

}  // namespace torvane::history

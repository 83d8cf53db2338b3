// The errors a recorded history raises, by name, so that the command line
// and the windows can tell them apart (each is also told in words, naming the
// file). Every one leaves the history file as it was.
#pragma once

#include "database/raised_error.h"

namespace torvane::history {

inline constexpr const char* kHistorySource = "Torvane history";

// The file is not a history (a CRM database, any other file, an empty one) or
// cannot be read as one.
inline constexpr ErrorKind kNotAHistory{1301, kHistorySource, "The file is not a Torvane history"};
// A history of a newer format than this program reads.
inline constexpr ErrorKind kNewerHistory{1302, kHistorySource,
                                         "The history was written by a newer Torvane"};
// The history belongs to another server or database than the recording.
inline constexpr ErrorKind kOtherDatabase{1303, kHistorySource,
                                          "The history belongs to another database"};
// The recording's time is before the history's last recording.
inline constexpr ErrorKind kClockWentBack{1304, kHistorySource,
                                          "The recording time is before the last recording"};
// Another recording into the same file is under way.
inline constexpr ErrorKind kRecordingBusy{1305, kHistorySource,
                                          "Another recording into the history is in progress"};
// The recording failed while reading the server or writing the file (the
// disk full, the file unwritable); the history is as it was.
inline constexpr ErrorKind kRecordingFailed{1306, kHistorySource, "The recording failed"};
// A moment before the first recording, or a history with no recording.
inline constexpr ErrorKind kNotRecorded{1307, kHistorySource,
                                        "The history holds no recording of that moment"};

inline constexpr int32_t kErrNotAHistory = kNotAHistory.number;
inline constexpr int32_t kErrNewerHistory = kNewerHistory.number;
inline constexpr int32_t kErrOtherDatabase = kOtherDatabase.number;
inline constexpr int32_t kErrClockWentBack = kClockWentBack.number;
inline constexpr int32_t kErrRecordingBusy = kRecordingBusy.number;
inline constexpr int32_t kErrRecordingFailed = kRecordingFailed.number;
inline constexpr int32_t kErrNotRecorded = kNotRecorded.number;

}  // namespace torvane::history

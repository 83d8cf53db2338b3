#include <algorithm>

#include "history/history_file.h"

namespace torvane::history {

std::optional<StandingRecording> recordingAt(const std::vector<RecordingInfo>& recordings,
                                             int64_t moment) {
    // Oldest first: the first one taken after the moment is the next, the one
    // before it stands for the moment.
    const auto next =
        std::upper_bound(recordings.begin(), recordings.end(), moment,
                         [](int64_t m, const RecordingInfo& r) { return m < r.takenAt; });
    if (next == recordings.begin()) return std::nullopt;
    StandingRecording standing{*std::prev(next), std::nullopt};
    if (next != recordings.end()) standing.next = *next;
    return standing;
}

}  // namespace torvane::history

// Tools, "As of…": the window shown as the security tables stood at a
// recorded moment. Here are the design of the picker dialog frmAsOf, the
// question the behaviour puts to it, and the texts the window shows while a
// recording is on screen (title bar, banner, menu status texts). The
// behaviour itself is MainWindowLogic's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/form_design.h"
#include "history/history_source.h"
#include "settings/message_boxes.h"

namespace torvane {

// The controls of frmAsOf; `window` is the dialog itself.
enum class AsOfControl { window, lblMoment, dtpMoment, lblRange, cmdOK, cmdCancel };

// Caption "As of", client area 4440 × 1560 twips, fixed frame, no minimise
// or maximise button. OK is the default button, Cancel the cancel button
// (Enter and Esc press them); the close box cancels. Focus starts in the
// picker, which lblMoment names for screen readers.
extern const FormDesign kAsOfDialogForm;
extern const std::array<ControlDesign<AsOfControl>, 5> kAsOfDialogDesign;

// What the picker dialog is asked: the moments it allows (the recorded
// range, seconds since 1970-01-01 UTC, shown in local time to the minute),
// the one it starts at, and the text of lblRange.
struct MomentQuestion {
    int64_t earliest = 0;
    int64_t latest = 0;
    int64_t initial = 0;
    std::string range;
    friend bool operator==(const MomentQuestion&, const MomentQuestion&) = default;
};

// "2026-06-30 02:00", local time (TZ is honoured).
std::string recordingTimeText(int64_t takenAt);

// The recording in force at `moment`: the last one taken at or before it,
// the first for a moment before them all. `recordings` oldest first, not
// empty. Its index.
size_t recordingInForce(const std::vector<history::RecordingInfo>& recordings, int64_t moment);

// The picker shows and gives minutes, as the texts of the recordings do: a
// picked minute stands for the whole of it, so that picking "02:00" finds a
// recording taken at 02:00:37. The last second of the minute of `picked`.
int64_t endOfPickedMinute(int64_t picked);

// The question for a history of `recordings` (oldest first, not empty),
// starting at `initial` (clamped to the range).
MomentQuestion momentQuestion(const std::vector<history::RecordingInfo>& recordings,
                              int64_t initial);

// What names the shown recording, `index` of `recordings`:
// "as recorded 2026-06-30 02:00; next recording 2026-07-01 02:00", or
// "as recorded 2026-12-31 02:00, the last recording".
std::string asRecordedText(const std::vector<history::RecordingInfo>& recordings, size_t index);
// The title bar: "Torvane - as recorded 2026-06-30 02:00 (read-only)".
std::string asOfTitle(const history::RecordingInfo& shown);
// The banner's text (lblAsOf): "As recorded 2026-06-30 02:00; next recording
// 2026-07-01 02:00. Read-only."
std::string asOfBanner(const std::vector<history::RecordingInfo>& recordings, size_t index);
// What the window of who can see a group adds to its caption:
// " (as recorded 2026-06-30 02:00)".
std::string asOfCaptionSuffix(const history::RecordingInfo& shown);

// The status texts of Tools, "As of…" and "Back to now".
inline constexpr const char* kAsOfNoHistoryStatus =
    "No history file is set: name one in Tools, Configuration to look at a recorded moment.";
inline constexpr const char* kAsOfNoReaderStatus = "This program reads no recorded history.";
inline constexpr const char* kAsOfStatus =
    "Shows the window as the security tables stood at a recorded moment, read-only.";
inline constexpr const char* kBackToNowStatus = "Shows the live database again.";
inline constexpr const char* kBackToNowLiveStatus = "The window already shows the live database.";

// The history file could not be read (OK, warning, title "As of"), or holds
// no recording yet (OK, title "As of").
Message historyUnreadableMessage(const std::string& path, const std::string& reason);
Message historyEmptyMessage(const std::string& path);

}  // namespace torvane

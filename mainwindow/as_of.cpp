/*
 * Lays out the dialog that asks for a moment, turns the picked moment into the index of a
 * recording, and words the texts shown around that recording. A question is built from the list of
 * recordings first; the minute picked is then widened by endOfPickedMinute before recordingInForce
 * searches for it. The list must be oldest first throughout, and the functions keep nothing
 * between calls.
 */
#include "mainwindow/as_of.h"

#include <algorithm>
#include <ctime>

#include "review/review_report.h"

namespace torvane {

namespace {
using C = AsOfControl;
using K = ControlKind;
}  // namespace

const FormDesign kAsOfDialogForm{"frmAsOf", "As of", 4440, 1560, false, false};

// Positions and sizes share the form's units: the picker, lblRange and Cancel all end at 4320, 120
// short of the form's width of 4440.
const std::array<ControlDesign<AsOfControl>, 5> kAsOfDialogDesign{{
    {C::lblMoment, "lblMoment", K::label, C::window, {120, 165, 1095, 255}, "&Moment:", 0},
    {C::dtpMoment, "dtpMoment", K::dateTimePicker, C::window, {1260, 120, 3060, 315}, "", 1},
    {C::lblRange, "lblRange", K::label, C::window, {120, 540, 4200, 435}, "", 2},
    {C::cmdOK, "cmdOK", K::button, C::window, {1800, 1080, 1215, 375}, "OK", 3},
    {C::cmdCancel, "cmdCancel", K::button, C::window, {3105, 1080, 1215, 375}, "Cancel", 4},
}};

// Seconds are dropped, so two recordings taken within one minute read the same.
std::string recordingTimeText(int64_t takenAt) {
    return review::localTimeText(static_cast<std::time_t>(takenAt), "%Y-%m-%d %H:%M");
}

// The search finds the first recording later than `moment` and steps back one. With recordings at
// 100, 200 and 300, moment 200 finds 300 and gives index 1; moment 50 finds the first and gives 0.
size_t recordingInForce(const std::vector<history::RecordingInfo>& recordings, int64_t moment) {
    const auto after =
        std::upper_bound(recordings.begin(), recordings.end(), moment,
                         [](int64_t m, const history::RecordingInfo& r) { return m < r.takenAt; });
    if (after == recordings.begin()) return 0;
    return static_cast<size_t>(after - recordings.begin()) - 1;
}

// 125 is in minute 2 and gives 179. For -61 the minute is -2, giving -61 itself; plain division
// would cut towards zero and land a minute late.
int64_t endOfPickedMinute(int64_t picked) {
    // Floor division: a moment before 1970 is negative.
    const int64_t minute = picked >= 0 ? picked / 60 : -((-picked + 59) / 60);
    return minute * 60 + 59;
}

MomentQuestion momentQuestion(const std::vector<history::RecordingInfo>& recordings,
                              int64_t initial) {
    MomentQuestion q;
    q.earliest = recordings.front().takenAt;
    q.latest = recordings.back().takenAt;
    // clamp needs earliest <= latest, which the oldest-first order ensures.
    q.initial = std::clamp(initial, q.earliest, q.latest);
    q.range = "Recorded from " + recordingTimeText(q.earliest) + " to " +
              recordingTimeText(q.latest) + " (" + std::to_string(recordings.size()) +
              (recordings.size() == 1 ? " recording)." : " recordings).");
    return q;
}

std::string asRecordedText(const std::vector<history::RecordingInfo>& recordings, size_t index) {
    std::string text = "as recorded " + recordingTimeText(recordings[index].takenAt);
    // Written as index + 1, not size() - 1, which would wrap round for an empty list.
    if (index + 1 < recordings.size()) {
        text += "; next recording " + recordingTimeText(recordings[index + 1].takenAt);
    } else {
        text += ", the last recording";
    }
    return text;
}

std::string asOfTitle(const history::RecordingInfo& shown) {
    return "Torvane - as recorded " + recordingTimeText(shown.takenAt) + " (read-only)";
}

std::string asOfBanner(const std::vector<history::RecordingInfo>& recordings, size_t index) {
    std::string text = asRecordedText(recordings, index);
    // Overwrites the "a" of "as recorded", so the text must go on starting with that letter.
    text[0] = 'A';
    return text + ". Read-only.";
}

std::string asOfCaptionSuffix(const history::RecordingInfo& shown) {
    return " (as recorded " + recordingTimeText(shown.takenAt) + ")";
}

Message historyUnreadableMessage(const std::string& path, const std::string& reason) {
    Message m;
    m.name = "historyUnreadable";
    m.title = "As of";
    m.text = "The history " + path + " could not be read.";
    m.detail = reason;
    m.buttons = MessageButtons::ok;
    m.icon = MessageIcon::warning;
    return m;
}

Message historyEmptyMessage(const std::string& path) {
    Message m;
    m.name = "historyEmpty";
    m.title = "As of";
    m.text = "The history " + path + " holds no recording yet.";
    m.buttons = MessageButtons::ok;
    m.icon = MessageIcon::none;
    return m;
}

}  // namespace torvane

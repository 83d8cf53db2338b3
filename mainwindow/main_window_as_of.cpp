// Tools, "As of…" and "Back to now": the window over a recording of the
// history and back to the live database. The rest of MainWindowLogic is in
// main_window_logic.cpp.
#include <exception>
#include <utility>

#include "mainwindow/main_window_logic.h"

namespace torvane {

// An open recording takes precedence over the live database. Callers should fetch the reference
// again for each operation, because showLive and mnuAsOf_Click destroy the recording's connection.
// With no recording open, appConfig_ must already be set.
Connection& MainWindowLogic::conn() {
    if (asOfConn_) return *asOfConn_;
    return appConfig_->conn();
}

void MainWindowLogic::updateHistoryMenu() {
    const bool reader = static_cast<bool>(services_.openHistory);
    const bool set = appConfig_ && !appConfig_->historyFile().empty();
    view_.setEnabled(MainControl::mnuAsOf, reader && set);
    // The absent reader is tested first, so its text wins even when a history file is configured.
    view_.setStatusText(MainControl::mnuAsOf, !reader ? kAsOfNoReaderStatus
                                              : set   ? kAsOfStatus
                                                      : kAsOfNoHistoryStatus);
}

void MainWindowLogic::showLive() {
    // The connection goes before the source that opened it. It is also the mark of a shown
    // recording, so it is cleared before the list that shownRecording would index.
    asOfConn_.reset();
    history_.reset();
    recordings_.clear();
    shown_ = 0;
    view_.setText(MainControl::window, kMainWindowForm.caption);
    view_.setText(MainControl::lblAsOf, "");
    view_.setEnabled(MainControl::mnuBackToNow, false);
    view_.setStatusText(MainControl::mnuBackToNow, kBackToNowLiveStatus);
    if (bannerShown_) {
        // Form_Resize reads this flag to decide whether to take off the banner's strip, so it
        // changes before the view is told.
        bannerShown_ = false;
        view_.showAsOfBanner(false);
    }
}

std::optional<history::RecordingInfo> MainWindowLogic::shownRecording() const {
    // The index cannot tell the two states apart: shown_ is 0 for the live database and for the
    // first recording alike.
    if (!asOfConn_) return std::nullopt;
    return recordings_[shown_];
}

void MainWindowLogic::mnuAsOf_Click() {
    handle([this] {
        if (!appConfig_ || !services_.openHistory) return;
        const std::string path = appConfig_->historyFile();
        if (path.empty()) return;

        // The history is read afresh each time: a recording made since the
        // last pick is in the range.
        std::unique_ptr<history::HistorySource> source;
        // Source, list and connection stay in locals until all of them have succeeded, so a
        // failure or a cancelled dialog leaves the current view untouched.
        std::vector<history::RecordingInfo> recordings;
        auto unreadable = [&](const std::string& reason) {
            mainPrompts_.reportHistoryUnreadable(path, reason);
        };
        try {
            source = services_.openHistory(path);
            if (!source) throw kCannotCreateObject.error("The history could not be opened.");
            recordings = source->recordings();
        } catch (const RaisedError& e) {
            return unreadable(e.description());
        } catch (const std::exception& e) {
            return unreadable(e.what());
        }
        if (recordings.empty()) {
            mainPrompts_.reportHistoryEmpty(path);
            return;
        }

        // The dialog starts at the recording on show, looked up in the old list, or at the last
        // entry of the new one when the window is live.
        const int64_t initial = asOfConn_ ? recordings_[shown_].takenAt : recordings.back().takenAt;
        const std::optional<int64_t> moment = view_.askMoment(momentQuestion(recordings, initial));
        if (!moment) return;
        const size_t index = recordingInForce(recordings, endOfPickedMinute(*moment));
        std::unique_ptr<Connection> asOf;
        try {
            asOf = source->openAsOf(recordings[index]);
            if (!asOf) throw kCannotCreateObject.error("The recording could not be opened.");
        } catch (const RaisedError& e) {
            return unreadable(e.description());
        } catch (const std::exception& e) {
            return unreadable(e.what());
        }

        // The reload below takes a pending filter change with it.
        view_.stopFilterTimer();
        filterTimerPending_ = false;
        // The old connection is released before history_ is replaced, which destroys the source it
        // came from. The new one is stored only after recordings_ and shown_ agree, so a set
        // asOfConn_ goes with a valid index.
        asOfConn_.reset();
        history_ = std::move(source);
        recordings_ = std::move(recordings);
        shown_ = index;
        asOfConn_ = std::move(asOf);
        view_.setText(MainControl::window, asOfTitle(recordings_[shown_]));
        view_.setText(MainControl::lblAsOf, asOfBanner(recordings_, shown_));
        view_.setEnabled(MainControl::mnuBackToNow, true);
        view_.setStatusText(MainControl::mnuBackToNow, kBackToNowStatus);
        // Moving from one recording to another changes the texts but leaves the strip in place.
        if (!bannerShown_) {
            bannerShown_ = true;
            view_.showAsOfBanner(true);
        }
        loadUsers();
    });
}

void MainWindowLogic::mnuBackToNow_Click() {
    handle([this] {
        if (!asOfConn_) return;
        view_.stopFilterTimer();
        filterTimerPending_ = false;
        // This must precede the reload, since conn() returns the recording for as long as
        // asOfConn_ is set.
        showLive();
        loadUsers();
    });
}

void MainWindowLogic::cmdBackToNow_Click() {
    mnuBackToNow_Click();
}

}  // namespace torvane

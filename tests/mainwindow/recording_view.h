// The main window's view with no toolkit: it keeps what a window would show,
// writes every call down in order, and answers the message boxes and the
// settings dialog as a test scripts them. The user's side is plain state the
// test sets (ticks, the filter text, the current entry) before it calls the
// behaviour's handler, as a front end would forward the event.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/main_window_view.h"

namespace torvane::testing {

class RecordingView : public MainWindowView {
  public:
    RecordingView() {
        for (const auto& d : kMainWindowDesign) {
            if (d.kind == ControlKind::checkBox) ticked[d.id] = d.ticked;
            texts[d.id] = d.caption;
        }
        texts[MainControl::txtUsernameFilter] = "";
    }

    // --- what the window shows ---
    std::map<MainControl, bool> ticked;
    std::map<MainControl, std::string> texts;  // captions, labels, the filter text
    std::map<MainControl, bool> disabled;      // controls told to be disabled
    std::vector<std::string> entries;
    int current = -1;
    std::map<int, int> colWidths, colAlignments;
    MousePointer pointer = MousePointer::normal;
    std::optional<int> timer;  // the armed interval
    bool progressShown = false;
    bool unloaded = false;
    bool ended = false;
    std::optional<MainWindowLayout> layout;

    // Every call, in order: "pointer 11", "timer start 300", "entries 8", ...
    std::vector<std::string> log;
    std::vector<Message> messages;
    // The answers to the next message boxes; a box with none left answers
    // as Esc would.
    std::deque<MessageAnswer> answers;
    // What the user does in the settings dialog; nothing when empty.
    std::function<void(config&)> inDialog;
    int dialogs = 0;
    std::function<void()> onDoEvents;
    // The save dialog: the questions asked, and the path the user picks
    // (empty: Cancel).
    std::vector<SaveFileQuestion> saveQuestions;
    std::string savePath;
    // The review's progress window: shown now, and every percent it showed.
    bool reviewProgressShown = false;
    std::vector<int> reviewPercents;
    // The files the browser was asked to open; whether the system has one.
    std::vector<std::string> opened;
    bool hasBrowser = true;
    // The rows of every "Who can see this group…" window asked for, in order.
    std::vector<std::unique_ptr<WhoCanSee>> whoCanSee;

    // The log's entries that start with `prefix`.
    std::vector<std::string> logged(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    // --- MainWindowView ---
    bool isTicked(MainControl box) const override { return ticked.at(box); }
    std::string text(MainControl control) const override { return texts.at(control); }
    void setText(MainControl control, const std::string& text) override {
        log.push_back(std::string("text ") + designOf(kMainWindowDesign, control).name + "=" +
                      text);
        texts[control] = text;
    }
    void setEnabled(MainControl control, bool enabled) override {
        log.push_back(std::string(enabled ? "enable " : "disable ") +
                      designOf(kMainWindowDesign, control).name);
        disabled[control] = !enabled;
    }
    void setUserEntries(const std::vector<std::string>& e) override {
        log.push_back("entries " + std::to_string(e.size()));
        entries = e;
        current = -1;
    }
    int currentUserIndex() const override { return current; }
    void gridChanged(GridChange change) override {
        log.push_back(change == GridChange::sorted ? "grid sorted" : "grid reloaded");
    }
    void setGridColWidth(int col, int twips) override { colWidths[col] = twips; }
    void setGridColAlignment(int col, int alignment) override { colAlignments[col] = alignment; }
    void showWhoCanSee(std::unique_ptr<WhoCanSee> rows) override {
        log.push_back("whoCanSee " + rows->caption());
        whoCanSee.push_back(std::move(rows));
    }
    std::string localeDateText(const DateTime& v, bool withTime) const override {
        char buf[32];
        if (withTime) {
            std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", v.day, v.month, v.year,
                          v.hour, v.minute, v.second);
        } else {
            std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", v.day, v.month, v.year);
        }
        return buf;
    }
    void setMousePointer(MousePointer p) override {
        log.push_back("pointer " + std::to_string(static_cast<int>(p)));
        pointer = p;
    }
    void startFilterTimer(int milliseconds) override {
        log.push_back("timer start " + std::to_string(milliseconds));
        timer = milliseconds;
    }
    void stopFilterTimer() override {
        log.push_back("timer stop");
        timer.reset();
    }
    void applyLayout(const MainWindowLayout& l) override {
        log.push_back("layout");
        layout = l;
    }
    void showProgressWindow() override {
        log.push_back("progress show");
        progressShown = true;
    }
    void closeProgressWindow() override {
        log.push_back("progress close");
        progressShown = false;
    }
    void doEvents() override {
        log.push_back("doEvents");
        if (onDoEvents) onDoEvents();
    }
    std::string askSavePath(const SaveFileQuestion& question) override {
        log.push_back("save " + question.fileName);
        saveQuestions.push_back(question);
        return savePath;
    }
    void showReviewProgress() override {
        log.push_back("review show");
        reviewProgressShown = true;
    }
    void setReviewProgress(int percent) override {
        log.push_back("review " + std::to_string(percent));
        reviewPercents.push_back(percent);
    }
    void closeReviewProgress() override {
        log.push_back("review close");
        reviewProgressShown = false;
    }
    bool openInBrowser(const std::string& path) override {
        log.push_back("browser " + path);
        opened.push_back(path);
        return hasBrowser;
    }
    void unload() override {
        log.push_back("unload");
        unloaded = true;
    }
    void endProgram() override {
        log.push_back("end");
        ended = true;
    }
    void showConfigDialog(config& cfg) override {
        log.push_back("dialog");
        ++dialogs;
        if (inDialog) inDialog(cfg);
    }
    MessageAnswer showMessage(const Message& message) override {
        log.push_back("message " + message.name);
        messages.push_back(message);
        if (!answers.empty()) {
            const MessageAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (message.buttons) {
            case MessageButtons::okCancel:
                return MessageAnswer::cancel;
            case MessageButtons::yesNo:
                return MessageAnswer::no;
            default:
                return MessageAnswer::ok;
        }
    }

    // --- the front end's part of the timer: the tick, when armed ---
    template <class Logic>
    bool fireTimer(Logic& logic) {
        if (!timer) return false;
        timer.reset();  // one-shot
        logic.filterTimer_Timer();
        return true;
    }
};

}  // namespace torvane::testing

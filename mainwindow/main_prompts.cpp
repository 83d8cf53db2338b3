/*
 * Builds the main window's prompts as plain Message values in free functions, which
 * StandardMainPrompts passes to the front end's showMessage. The wording can therefore be checked
 * without opening a box. The answer matters for the time-out question alone; the reports discard
 * it. The save question is returned as data and does not pass through a message box.
 */
#include "mainwindow/main_prompts.h"

#include "mainwindow/as_of.h"

namespace torvane {

// Number 13 with the description "Type mismatch" gives "Run-time error '13':", an empty line, then
// "Type mismatch".
std::string runTimeErrorText(const RaisedError& error) {
    return "Run-time error '" + std::to_string(error.number()) + "':\n\n" + error.description();
}

Message timeoutQuestionMessage() {
    Message m;
    m.name = "timeoutQuestion";
    m.title = "Error";
    // The line break is the platform's own; the two sentences stand on two lines.
    m.text = "Data request timed out.\nRetry with longer timeout?";
    m.buttons = MessageButtons::yesNo;
    m.icon = MessageIcon::none;
    return m;
}

Message runTimeErrorMessage(const RaisedError& error) {
    Message m;
    m.name = "runTimeError";
    m.title = "Torvane";
    m.text = runTimeErrorText(error);
    m.detail = "Source: " + error.source();
    m.buttons = MessageButtons::ok;
    m.icon = MessageIcon::critical;
    return m;
}

SaveFileQuestion reviewSaveQuestion(const std::string& defaultFileName) {
    SaveFileQuestion q;
    q.title = "Save the access review";
    q.fileName = defaultFileName;
    q.filterName = "HTML files";
    q.pattern = "*.html";
    q.extension = "html";
    return q;
}

// The path stands in the text and the reason in the detail, so the main sentence reads the same
// whatever went wrong.
Message reviewFailedMessage(const std::string& path, const std::string& reason) {
    Message m;
    m.name = "reviewFailed";
    m.title = "Access review";
    m.text = "The access review could not be written to\n" + path;
    m.detail = reason;
    m.buttons = MessageButtons::ok;
    m.icon = MessageIcon::warning;
    return m;
}

Message reviewNotOpenedMessage(const std::string& path) {
    Message m;
    m.name = "reviewNotOpened";
    m.title = "Access review";
    m.text = "The access review was saved to\n" + path +
             "\nbut no program would open it. Open it in a web browser.";
    m.buttons = MessageButtons::ok;
    m.icon = MessageIcon::warning;
    return m;
}

// Any answer other than yes counts as no. MainWindowLogic::loadUsers then empties the user list
// instead of doubling the time-out and querying again.
bool StandardMainPrompts::askRetryWithLongerTimeout() {
    return boxes_.showMessage(timeoutQuestionMessage()) == MessageAnswer::yes;
}

void StandardMainPrompts::reportRunTimeError(const RaisedError& error) {
    boxes_.showMessage(runTimeErrorMessage(error));
}

void StandardMainPrompts::reportReviewFailed(const std::string& path, const std::string& reason) {
    boxes_.showMessage(reviewFailedMessage(path, reason));
}

void StandardMainPrompts::reportReviewNotOpened(const std::string& path) {
    boxes_.showMessage(reviewNotOpenedMessage(path));
}

void StandardMainPrompts::reportHistoryUnreadable(const std::string& path,
                                                  const std::string& reason) {
    boxes_.showMessage(historyUnreadableMessage(path, reason));
}

void StandardMainPrompts::reportHistoryEmpty(const std::string& path) {
    boxes_.showMessage(historyEmptyMessage(path));
}

}  // namespace torvane

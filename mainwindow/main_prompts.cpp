/*
 * Free functions fill a Message without showing anything; the StandardMainPrompts methods pass it
 * to boxes_ and reduce the answer to what the caller needs.
 */
#include "mainwindow/main_prompts.h"

namespace torvane {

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

bool StandardMainPrompts::askRetryWithLongerTimeout() {
    // Any answer but yes counts as a refusal, on which loadUsers empties the user list instead of
    // querying again.
    return boxes_.showMessage(timeoutQuestionMessage()) == MessageAnswer::yes;
}

void StandardMainPrompts::reportRunTimeError(const RaisedError& error) {
    // The answer is dropped, as OK is the only button; ending the program is left to the caller.
    boxes_.showMessage(runTimeErrorMessage(error));
}

}  // namespace torvane

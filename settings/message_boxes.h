// The message boxes of the program, as plain data: the behaviour composes
// title, text, buttons and icon; a front end only shows them and answers
// which button was pressed. One copy of every text, whatever the toolkit.
#pragma once

#include <string>

namespace torvane {

enum class MessageButtons { ok, okCancel, yesNo };
enum class MessageIcon { none, warning, critical };
// Esc and the close box answer cancel (OK/Cancel) or no (Yes/No); a box with
// OK alone answers ok whichever way it is closed.
enum class MessageAnswer { ok, cancel, yes, no };

// Not "MessageBox": windows.h defines that name as a macro.
struct Message {
    std::string name;    // which box this is, for tests and automation: "timeoutQuestion"
    std::string title;   // UTF-8
    std::string text;    // UTF-8; line breaks as written
    std::string detail;  // a second, smaller text under the first; usually empty
    MessageButtons buttons = MessageButtons::ok;
    MessageIcon icon = MessageIcon::none;
    // The button Enter presses: the first of `buttons` (OK, Yes).
};

// Shows one modal message box and returns when the user has answered it.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    virtual MessageAnswer showMessage(const Message& message) = 0;
};

}  // namespace torvane

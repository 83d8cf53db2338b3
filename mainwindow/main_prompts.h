// The questions and reports the main window puts to the user, behind an
// interface so that tests can answer them without a modal box. The texts are
// composed here once; a front end only shows them (MessageBoxes).
#pragma once

#include <string>

#include "database/raised_error.h"
#include "settings/message_boxes.h"

namespace torvane {

class MainPrompts {
  public:
    virtual ~MainPrompts() = default;
    // After a query ran past its time-out: true for Yes (retry with a longer one).
    virtual bool askRetryWithLongerTimeout() = 0;
    // An error nobody takes; the program ends after this returns.
    virtual void reportRunTimeError(const RaisedError& error) = 0;
};

// "Run-time error '<number>':", a blank line, the description.
std::string runTimeErrorText(const RaisedError& error);

// The boxes themselves: the time-out question (Yes/No, title "Error") and
// the run-time error report (OK, title "Torvane", the source underneath).
Message timeoutQuestionMessage();
Message runTimeErrorMessage(const RaisedError& error);

// The prompts as message boxes of a front end.
class StandardMainPrompts : public MainPrompts {
  public:
    explicit StandardMainPrompts(MessageBoxes& boxes) : boxes_(boxes) {}
    bool askRetryWithLongerTimeout() override;
    void reportRunTimeError(const RaisedError& error) override;

  private:
    MessageBoxes& boxes_;
};

}  // namespace torvane

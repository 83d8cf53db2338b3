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
    // The access review could not be written to `path` (UTF-8) for `reason`;
    // nothing was left there. The window goes on.
    virtual void reportReviewFailed(const std::string& path, const std::string& reason) = 0;
    // The report was written to `path` but no program would open it.
    virtual void reportReviewNotOpened(const std::string& path) = 0;
    // Tools, "As of…": the history at `path` could not be read for `reason`,
    // or holds no recording yet. The window stays as it was.
    virtual void reportHistoryUnreadable(const std::string& path, const std::string& reason) = 0;
    virtual void reportHistoryEmpty(const std::string& path) = 0;
};

// The save dialog of a file the program writes: its title, the name it
// proposes (no folder: the front end starts in the user's documents), the
// one type it offers, and the extension given to a name typed without one.
// A front end asks before it gives back the name of a file that exists.
struct SaveFileQuestion {
    std::string title;       // UTF-8
    std::string fileName;    // UTF-8
    std::string filterName;  // "HTML files"
    std::string pattern;     // "*.html"
    std::string extension;   // "html"
};

// Where to save the access review, proposing `defaultFileName`.
SaveFileQuestion reviewSaveQuestion(const std::string& defaultFileName);

// "Run-time error '<number>':", a blank line, the description.
std::string runTimeErrorText(const RaisedError& error);

// The boxes themselves: the time-out question (Yes/No, title "Error") and
// the run-time error report (OK, title "Torvane", the source underneath).
Message timeoutQuestionMessage();
Message runTimeErrorMessage(const RaisedError& error);
// The access review's failure (OK, warning, title "Access review") and the
// report that was written but not opened (OK, the path in the text).
Message reviewFailedMessage(const std::string& path, const std::string& reason);
Message reviewNotOpenedMessage(const std::string& path);

// The prompts as message boxes of a front end.
class StandardMainPrompts : public MainPrompts {
  public:
    explicit StandardMainPrompts(MessageBoxes& boxes) : boxes_(boxes) {}
    bool askRetryWithLongerTimeout() override;
    void reportRunTimeError(const RaisedError& error) override;
    void reportReviewFailed(const std::string& path, const std::string& reason) override;
    void reportReviewNotOpened(const std::string& path) override;
    void reportHistoryUnreadable(const std::string& path, const std::string& reason) override;
    void reportHistoryEmpty(const std::string& path) override;

  private:
    MessageBoxes& boxes_;
};

}  // namespace torvane

// The questions and reports the main window puts to the user, behind an
// interface so that tests can answer them without a modal box.
#pragma once

#include <QString>

#include "database/raised_error.h"

class QWidget;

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
QString runTimeErrorText(const RaisedError& error);

// The standard report of an error that ends the program: a modal message box.
void showRunTimeError(const RaisedError& error, QWidget* parent = nullptr);

class QtMainPrompts : public MainPrompts {
  public:
    explicit QtMainPrompts(QWidget* parent) : parent_(parent) {}
    bool askRetryWithLongerTimeout() override;
    void reportRunTimeError(const RaisedError& error) override;

  private:
    QWidget* parent_;
};

}  // namespace torvane

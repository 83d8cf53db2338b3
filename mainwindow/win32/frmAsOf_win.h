// Tools, "As of…" on Windows: the dialog frmAsOf built from kAsOfDialogDesign
// around the system's Date and Time Picker, limited to the recorded range and
// shown in local time to the minute. Enter is OK; Esc and the close box are
// Cancel.
#pragma once

#include <cstdint>
#include <optional>

#include "mainwindow/as_of.h"
#include "winui/form.h"

namespace torvane {

// Seconds since 1970-01-01 UTC as the local time of this machine, and back.
SYSTEMTIME localSystemTime(int64_t utcSeconds);
int64_t utcSecondsOf(const SYSTEMTIME& local);

class WinAsOfDialog final : public winui::Form {
  public:
    WinAsOfDialog(HWND owner, const MomentQuestion& question);
    // Shows the dialog modally: the picked moment, nothing for Cancel.
    std::optional<int64_t> ask();
    HWND controlWindow(AsOfControl c) const { return control(static_cast<int>(c)); }

  private:
    LRESULT onMessage(UINT message, WPARAM wp, LPARAM lp) override;
    void finish(bool ok);

    HWND owner_;
    bool done_ = false;
    std::optional<int64_t> picked_;
};

}  // namespace torvane

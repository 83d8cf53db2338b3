// The Windows front end of the window "Who can see this group…": built from
// its design over the rows WhoCanSee holds; it shows them and forwards the
// filter's text once typing pauses, header clicks and the export button.
#pragma once

#include <functional>
#include <memory>

#include "mainwindow/group_routes.h"
#include "mainwindow/who_can_see_design.h"
#include "winui/form.h"

namespace torvane {

class WinWhoCanSeeWindow final : public winui::Form {
  public:
    // `exportGrid` sends the shown cells to the spreadsheet; the button is
    // enabled when `canExport`. `closed` runs when the user closes the
    // window; the owner then destroys it, outside the window's own messages.
    WinWhoCanSeeWindow(HWND owner, std::unique_ptr<WhoCanSee> rows, bool canExport,
                       std::function<void(const GridData&)> exportGrid,
                       std::function<void()> closed);
    ~WinWhoCanSeeWindow() override;

    void show();
    // As the close box does: hidden at once, destroyed by the owner later.
    void close();
    bool closed() const { return closed_; }
    // For tests: the controls as the user sees them, and the rows.
    HWND controlWindow(WhoCanSeeControl c) const { return control(static_cast<int>(c)); }
    const WhoCanSee& rows() const { return *rows_; }

  private:
    LRESULT onMessage(UINT message, WPARAM wp, LPARAM lp) override;
    void onDpiChanged() override;
    void applyFilter();
    void showCount();
    void layOut();

    std::unique_ptr<WhoCanSee> rows_;
    std::function<void(const GridData&)> exportGrid_;
    std::function<void()> closedCallback_;
    bool closed_ = false;
};

}  // namespace torvane

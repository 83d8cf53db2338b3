// The window "Who can see this group…": every user who sees one group of the
// grid, with the route; a name filter that waits for a pause in typing as the
// user list's does, header sorting and the export. It shows and forwards;
// WhoCanSee holds and orders the rows.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "mainwindow/group_routes.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane {

class FlexGrid;

class frmWhoCanSee : public QWidget {
    Q_OBJECT
  public:
    // `exportGrid` sends the shown cells to the spreadsheet; the button is
    // enabled when `canExport`, as the main window's export is.
    frmWhoCanSee(std::unique_ptr<WhoCanSee> model, bool canExport,
                 std::function<void(const GridData&)> exportGrid, QWidget* parent = nullptr);
    ~frmWhoCanSee() override;

    QLineEdit* txtNameFilter() const { return txtNameFilter_; }
    FlexGrid* flxUsers() const { return flxUsers_; }
    QPushButton* cmdExport() const { return cmdExport_; }
    QLabel* lblCount() const { return lblCount_; }
    const WhoCanSee& model() const { return *model_; }

  private:
    void applyFilter();
    void showCount();

    std::unique_ptr<WhoCanSee> model_;
    std::function<void(const GridData&)> exportGrid_;
    QTimer filterTimer_;
    QLineEdit* txtNameFilter_ = nullptr;
    FlexGrid* flxUsers_ = nullptr;
    QPushButton* cmdExport_ = nullptr;
    QLabel* lblCount_ = nullptr;
};

}  // namespace torvane

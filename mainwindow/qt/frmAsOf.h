// Tools, "As of…": the dialog frmAsOf built from kAsOfDialogDesign, with a
// date-and-time edit and its calendar, limited to the recorded range and
// shown in local time to the minute. Enter is OK, Esc and the close box
// Cancel.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

#include "mainwindow/as_of.h"

class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace torvane {

class frmAsOf : public QDialog {
    Q_OBJECT
  public:
    explicit frmAsOf(const MomentQuestion& question, QWidget* parent = nullptr);

    // The moment shown in the picker, seconds since 1970-01-01 UTC.
    int64_t moment() const;

    // Runs the dialog modally: the picked moment, nothing for Cancel.
    std::optional<int64_t> ask();

    QDateTimeEdit* dtpMoment() const { return dtpMoment_; }
    QLabel* lblRange() const { return lblRange_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

  private:
    QDateTimeEdit* dtpMoment_ = nullptr;
    QLabel* lblMoment_ = nullptr;
    QLabel* lblRange_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

}  // namespace torvane

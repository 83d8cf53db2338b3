// The access review's progress window, built from kReviewProgressDesign: what
// is being done, how far it has gone, and Cancel. Modal over the program's
// windows while it is shown; Cancel, Esc and the close box only ask for the
// stop (the behaviour closes the window when the report has stopped).
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace torvane {

class frmReviewProgress : public QDialog {
    Q_OBJECT
  public:
    explicit frmReviewProgress(std::function<void()> cancel, QWidget* parent = nullptr);

    void setPercent(int percent);

    QLabel* lblStatus() const { return lblStatus_; }
    QProgressBar* prgReview() const { return prgReview_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

    // Esc and the close box: the same as Cancel.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> cancel_;
    QLabel* lblStatus_ = nullptr;
    QProgressBar* prgReview_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

}  // namespace torvane

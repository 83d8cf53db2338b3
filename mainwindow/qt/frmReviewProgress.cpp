#include "mainwindow/qt/frmReviewProgress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "design/qt/form_design_qt.h"
#include "mainwindow/main_window_design.h"

namespace torvane {

frmReviewProgress::frmReviewProgress(std::function<void()> cancel, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      cancel_(std::move(cancel)) {
    setObjectName(QString::fromUtf8(kReviewProgressForm.name));
    setWindowTitle(QString::fromUtf8(kReviewProgressForm.caption));
    setFixedSize(px(kReviewProgressForm.clientWidth), px(kReviewProgressForm.clientHeight));
    // The connection is the review's until it ends: nothing else of the
    // program takes input meanwhile.
    setWindowModality(Qt::ApplicationModal);

    for (const auto& design : kReviewProgressDesign) {
        const QString caption = QString::fromUtf8(design.caption);
        QWidget* w = nullptr;
        switch (design.kind) {
            case ControlKind::label: {
                lblStatus_ = new QLabel(caption, this);
                lblStatus_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                w = lblStatus_;
                break;
            }
            case ControlKind::progressBar:
                prgReview_ = new QProgressBar(this);
                prgReview_->setRange(0, 100);
                prgReview_->setValue(0);
                prgReview_->setAccessibleName(caption);
                w = prgReview_;
                break;
            case ControlKind::button:
                cmdCancel_ = new QPushButton(caption, this);
                // Enter does not stop the review by accident; Esc does, on purpose.
                cmdCancel_->setAutoDefault(false);
                connect(cmdCancel_, &QPushButton::clicked, this, [this] {
                    if (cancel_) cancel_();
                });
                w = cmdCancel_;
                break;
            default:
                continue;
        }
        w->setObjectName(QString::fromUtf8(design.name));
        w->setGeometry(twipRect(design.rect));
        if (design.font.family) w->setFont(qtFont(design.font));
    }
    // The one stop of the Tab key has the focus, for the keyboard and for
    // screen readers, which then read the window's title and label.
    if (cmdCancel_) cmdCancel_->setFocus();
}

void frmReviewProgress::setPercent(int percent) {
    if (prgReview_) prgReview_->setValue(percent);
}

void frmReviewProgress::reject() {
    if (cancel_) cancel_();
}

void frmReviewProgress::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (cancel_) cancel_();
}

}  // namespace torvane

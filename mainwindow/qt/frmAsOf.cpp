/*
 * Asks the user for one moment in local time and hands it back as seconds since the epoch. The
 * constructor turns the shared design and the question's bounds, initial value and range text into
 * widgets, then links the picker to its labels and sets the keyboard order. ask runs the dialog
 * modally and reads the picker only after OK.
 */
#include "mainwindow/qt/frmAsOf.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

#include "design/qt/form_design_qt.h"

namespace torvane {

namespace {

// The picker works to the minute, as the recordings are named: a time with
// seconds is shown at its minute.
QDateTime localMinute(int64_t seconds) {
    QDateTime t = QDateTime::fromSecsSinceEpoch(seconds);
    const QTime time = t.time();
    // Rebuilding the time from hour and minute alone sets seconds and milliseconds to zero:
    // 14:37:52 becomes 14:37:00.
    t.setTime(QTime(time.hour(), time.minute()));
    return t;
}

}  // namespace

frmAsOf::frmAsOf(const MomentQuestion& question, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QString::fromUtf8(kAsOfDialogForm.name));
    setWindowTitle(QString::fromUtf8(kAsOfDialogForm.caption));
    setFixedSize(px(kAsOfDialogForm.clientWidth), px(kAsOfDialogForm.clientHeight));
    setWindowModality(Qt::ApplicationModal);

    for (const auto& design : kAsOfDialogDesign) {
        const QString caption = QString::fromUtf8(design.caption);
        QWidget* w = nullptr;
        switch (design.id) {
            case AsOfControl::lblMoment:
                w = lblMoment_ = new QLabel(caption, this);
                break;
            case AsOfControl::dtpMoment: {
                dtpMoment_ = new QDateTimeEdit(this);
                dtpMoment_->setCalendarPopup(true);
                dtpMoment_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
                dtpMoment_->setTimeSpec(Qt::LocalTime);
                // The range goes in before the value, because the picker holds its value within
                // the range in force. The lower bound is cut to its minute like the value: with
                // both at 10:00:30, an uncut bound would push 10:00:00 back up to 10:00:30.
                dtpMoment_->setDateTimeRange(localMinute(question.earliest),
                                             QDateTime::fromSecsSinceEpoch(question.latest));
                dtpMoment_->setDateTime(localMinute(question.initial));
                w = dtpMoment_;
                break;
            }
            case AsOfControl::lblRange: {
                lblRange_ = new QLabel(QString::fromUtf8(question.range), this);
                lblRange_->setWordWrap(true);
                lblRange_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                w = lblRange_;
                break;
            }
            case AsOfControl::cmdOK:
                w = cmdOK_ = new QPushButton(caption, this);
                cmdOK_->setDefault(true);
                connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
                break;
            case AsOfControl::cmdCancel:
                w = cmdCancel_ = new QPushButton(caption, this);
                // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise
                // take Enter away from OK.
                cmdCancel_->setAutoDefault(false);
                connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
                break;
            default:
                // Skips the naming and placing below, which would dereference a null w.
                continue;
        }
        w->setObjectName(QString::fromUtf8(design.name));
        w->setGeometry(twipRect(design.rect));
    }
    // The label names the picker for screen readers and gives it Alt+M; the
    // range is its description.
    lblMoment_->setBuddy(dtpMoment_);
    dtpMoment_->setAccessibleName(QString::fromUtf8("Moment"));
    dtpMoment_->setAccessibleDescription(lblRange_->text());
    const std::vector<AsOfControl> order = tabOrder(kAsOfDialogDesign);
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        auto widgetOf = [this](AsOfControl c) -> QWidget* {
            // Whatever is neither the picker nor OK comes out as Cancel, so a further control in
            // the tab order needs its own branch here.
            if (c == AsOfControl::dtpMoment) return dtpMoment_;
            if (c == AsOfControl::cmdOK) return cmdOK_;
            return cmdCancel_;
        };
        QWidget::setTabOrder(widgetOf(order[i]), widgetOf(order[i + 1]));
    }
    dtpMoment_->setFocus();
}

int64_t frmAsOf::moment() const {
    return dtpMoment_->dateTime().toSecsSinceEpoch();
}

std::optional<int64_t> frmAsOf::ask() {
    // Esc and the close box reject the dialog just as Cancel does, so all three give nullopt.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return moment();
}

}  // namespace torvane

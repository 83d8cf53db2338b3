#include "mainwindow/qt/frmAccessingDB.h"

#include <QLabel>

#include "design/qt/form_design_qt.h"
#include "mainwindow/main_window_design.h"

namespace torvane {

frmAccessingDB::frmAccessingDB(QWidget* over) : QFrame(over) {
    setObjectName(QString::fromUtf8(kProgressWindowForm.name));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    // The design's client area inside the frame, in the middle of `over`.
    const int frame = frameWidth();
    const QSize client(px(kProgressWindowForm.clientWidth), px(kProgressWindowForm.clientHeight));
    setFixedSize(client + QSize(2 * frame, 2 * frame));
    move((over->width() - width()) / 2, (over->height() - height()) / 2);

    for (const auto& design : kProgressWindowDesign) {
        auto* label = new QLabel(QString::fromUtf8(design.caption), this);
        label->setObjectName(QString::fromUtf8(design.name));
        label->setGeometry(twipRect(design.rect).translated(frame, frame));
        if (design.font.family) label->setFont(qtFont(design.font));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
}

}  // namespace torvane

/*
 * Builds a fixed-size top-level window and fills it with one label for each entry of the shared
 * design, all in the constructor.
 */
#include "mainwindow/qt/frmAccessingDB.h"

#include <QLabel>

#include "mainwindow/main_window_design.h"
#include "design/qt/form_design_qt.h"

namespace torvane {

// Qt::Window keeps this a separate window even when it has a parent; CustomizeWindowHint drops the
// default buttons, leaving title, system menu and close box.
frmAccessingDB::frmAccessingDB(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QString::fromUtf8(kProgressWindowForm.name));
    setWindowTitle(QString::fromUtf8(kProgressWindowForm.caption));
    setFixedSize(px(kProgressWindowForm.clientWidth), px(kProgressWindowForm.clientHeight));

    for (const auto& design : kProgressWindowDesign) {
        auto* label = new QLabel(QString::fromUtf8(design.caption), this);
        label->setObjectName(QString::fromUtf8(design.name));
        label->setGeometry(twipRect(design.rect));
        if (design.font.family) label->setFont(qtFont(design.font));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
}

}  // namespace torvane

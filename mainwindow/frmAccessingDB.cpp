/*
 * Builds a small notice window of fixed size: a large, bold, underlined line of text with a plain
 * one below it. The constructor does all the work; both labels are children of the window and are
 * deleted with it.
 */
#include "mainwindow/frmAccessingDB.h"

#include <QLabel>

#include "mainwindow/twips.h"

namespace torvane {

// CustomizeWindowHint switches off the default title bar buttons, so the window gets just the
// parts listed here: a title, a system menu and a close button.
frmAccessingDB::frmAccessingDB(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAccessingDB"));
    setWindowTitle(QStringLiteral("Torvane"));
    setFixedSize(px(4965), px(990));

    Label1 = new QLabel(QStringLiteral("Accessing Database"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipRect(120, 0, 4695, 615));
    QFont big;
    big.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                     QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    big.setStyleHint(QFont::SansSerif);
    big.setPointSizeF(18);
    big.setBold(true);
    big.setUnderline(true);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label2 = new QLabel(QStringLiteral("This may take several minutes"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipRect(120, 600, 4815, 495));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace torvane

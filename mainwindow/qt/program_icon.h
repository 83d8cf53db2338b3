// The one icon of the program, shared by every window it opens.
#pragma once

#include <QApplication>
#include <QIcon>

namespace torvane {

inline void installProgramIcon() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/torvane/torvane.ico")));
}

}  // namespace torvane

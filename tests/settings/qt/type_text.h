// Types text into a widget key by key, characters beyond ASCII included
// (QTest::keyClicks only knows ASCII keys).
#pragma once

#include <QtTest>

namespace torvane::testing {

inline void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace torvane::testing

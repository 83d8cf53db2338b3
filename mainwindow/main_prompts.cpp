#include "mainwindow/main_prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace torvane {

QString runTimeErrorText(const RaisedError& error) {
    return QStringLiteral("Run-time error '%1':\n\n%2")
        .arg(error.number())
        .arg(QString::fromStdString(error.description()));
}

void showRunTimeError(const RaisedError& error, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Torvane"), runTimeErrorText(error),
                    QMessageBox::Ok, parent);
    box.setInformativeText(
        QStringLiteral("Source: %1").arg(QString::fromStdString(error.source())));
    box.exec();
}

bool QtMainPrompts::askRetryWithLongerTimeout() {
    // The line break is the platform's own; the two sentences stand on two lines.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"),
                    QStringLiteral("Data request timed out.\nRetry with longer timeout?"),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setObjectName(QStringLiteral("timeoutQuestion"));
    return box.exec() == QMessageBox::Yes;
}

void QtMainPrompts::reportRunTimeError(const RaisedError& error) {
    showRunTimeError(error, parent_);
}

}  // namespace torvane

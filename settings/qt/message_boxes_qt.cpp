#include "settings/qt/message_boxes_qt.h"

#include <QMessageBox>

namespace torvane {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MessageAnswer QtMessageBoxes::showMessage(const Message& message) {
    QMessageBox box(parent_);
    box.setObjectName(fromUtf8(message.name));
    box.setWindowTitle(fromUtf8(message.title));
    switch (message.icon) {
        case MessageIcon::none:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    // Descriptions come from outside (the database client, the office): shown
    // as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(fromUtf8(message.text));
    if (!message.detail.empty()) box.setInformativeText(fromUtf8(message.detail));
    switch (message.buttons) {
        case MessageButtons::ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case MessageButtons::okCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MessageButtons::yesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return MessageAnswer::ok;
        case QMessageBox::Yes:
            return MessageAnswer::yes;
        case QMessageBox::No:
            return MessageAnswer::no;
        case QMessageBox::Cancel:
            return MessageAnswer::cancel;
        default:
            // Closed some other way: as Esc would.
            switch (message.buttons) {
                case MessageButtons::ok:
                    return MessageAnswer::ok;
                case MessageButtons::okCancel:
                    return MessageAnswer::cancel;
                case MessageButtons::yesNo:
                    return MessageAnswer::no;
            }
            return MessageAnswer::cancel;
    }
}

}  // namespace torvane

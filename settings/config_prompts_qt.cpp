#include "settings/config_prompts_qt.h"

#include <QMessageBox>

#include "settings/frmConfig.h"

namespace torvane {

void QtConfigPrompts::showConfigDialog(config& cfg) {
    frmConfig dialog(parent_);
    dialog.setConfig(cfg);
    dialog.exec();
}

QString checkConfigurationText(const std::string& description) {
    return QStringLiteral("Database connection failed.\r\n") +
           QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size())) +
           QStringLiteral("\r\nCheck configuration? (Cancel will exit)");
}

bool QtConfigPrompts::askCheckConfiguration(const std::string& description) {
    QMessageBox box(parent_);
    box.setObjectName(QStringLiteral("checkConfiguration"));
    box.setWindowTitle(QStringLiteral("Error"));
    box.setIcon(QMessageBox::NoIcon);
    // The client's description is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(checkConfigurationText(description));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void QtConfigPrompts::warnSettingNotStored(const std::string& why) {
    QMessageBox box(parent_);
    box.setObjectName(QStringLiteral("settingNotStored"));
    box.setWindowTitle(QStringLiteral("Setting not stored"));
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size())));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace torvane

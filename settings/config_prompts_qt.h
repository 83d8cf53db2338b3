// The settings dialog and the message boxes of the connection settings, as
// Qt shows them.
#pragma once

#include <QPointer>
#include <QWidget>

#include "settings/config.h"

class QMessageBox;

namespace torvane {

class QtConfigPrompts : public ConfigPrompts {
  public:
    explicit QtConfigPrompts(QWidget* parent) : parent_(parent) {}

    void showConfigDialog(config& cfg) override;
    bool askCheckConfiguration(const std::string& description) override;
    void warnSettingNotStored(const std::string& why) override;

  private:
    QPointer<QWidget> parent_;
};

// The text of the question after a failed connection.
QString checkConfigurationText(const std::string& description);

}  // namespace torvane

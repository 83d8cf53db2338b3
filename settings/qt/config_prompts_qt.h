// The settings dialog and the message boxes of the connection settings, as
// Qt shows them; the texts and answers are the shared ones of
// settings/config_dialog.h.
#pragma once

#include <QPointer>
#include <QWidget>

#include "settings/config.h"
#include "settings/config_dialog.h"
#include "settings/qt/message_boxes_qt.h"

namespace torvane {

// frmConfig and the message boxes, over a parent window.
class QtSettingsFrontEnd : public SettingsFrontEnd {
  public:
    explicit QtSettingsFrontEnd(QWidget* parent) : parent_(parent), boxes_(parent) {}
    void showConfigDialog(config& cfg) override;
    MessageAnswer showMessage(const Message& message) override;

  private:
    QPointer<QWidget> parent_;
    QtMessageBoxes boxes_;
};

class QtConfigPrompts : public ConfigPrompts {
  public:
    explicit QtConfigPrompts(QWidget* parent) : frontEnd_(parent), prompts_(frontEnd_) {}

    void showConfigDialog(config& cfg) override { prompts_.showConfigDialog(cfg); }
    bool askCheckConfiguration(const std::string& description) override {
        return prompts_.askCheckConfiguration(description);
    }
    void warnSettingNotStored(const std::string& why) override {
        prompts_.warnSettingNotStored(why);
    }

  private:
    QtSettingsFrontEnd frontEnd_;
    StandardConfigPrompts prompts_;
};

}  // namespace torvane

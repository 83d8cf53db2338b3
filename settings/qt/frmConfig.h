// The settings dialog frmConfig as a Qt dialog: boxes for server, database,
// user name, password and the history file (with Browse…), OK and Cancel,
// built from the shared design. What the buttons do is ConfigDialogLogic's; this only shows and
// forwards.
#pragma once

#include <QDialog>
#include <map>
#include <memory>

#include "settings/config_dialog.h"

class QLineEdit;

namespace torvane {

class config;

class frmConfig : public QDialog {
    Q_OBJECT
  public:
    explicit frmConfig(QWidget* parent = nullptr);
    ~frmConfig() override;

    // Keeps the object and fills the boxes from it.
    void setConfig(torvane::config& cfg) { logic_.setConfig(cfg); }
    torvane::config* config() const { return logic_.getConfig(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    class View;

    std::map<ConfigControl, QWidget*> controls_;
    // What the dialog's result is when the behaviour closes it: accepted
    // after OK, rejected after Cancel.
    int closeResult_ = QDialog::Rejected;
    std::unique_ptr<View> view_;
    ConfigDialogLogic logic_;
};

}  // namespace torvane

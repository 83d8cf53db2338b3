// The settings dialog: four boxes for server, database, user name and
// password, OK and Cancel. It edits a config object only when OK is pressed.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane {

class config;

class frmConfig : public QDialog {
    Q_OBJECT
  public:
    explicit frmConfig(QWidget* parent = nullptr);

    // Keeps the object and fills the boxes from it.
    void setConfig(torvane::config& cfg);
    torvane::config* config() const { return config_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void cmdOKClick();

    torvane::config* config_ = nullptr;
    QLabel* lblServer_;
    QLineEdit* txtServer_;
    QLabel* lblDB_;
    QLineEdit* txtDB_;
    QLabel* lblUserName_;
    QLineEdit* txtUserName_;
    QLabel* lblPassword_;
    QLineEdit* txtPassword_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
};

}  // namespace torvane

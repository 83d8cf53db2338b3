#include "settings/frmConfig.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "settings/config.h"

namespace torvane {

namespace {

// Positions are laid out in twips; 15 twips make one device-independent pixel.
QRect twips(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* caption, QRect where) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(where);
    return label;
}

QLineEdit* makeBox(QWidget* parent, const char* name, QRect where, QLabel* label) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(where);
    // The label names the box for screen readers.
    label->setBuddy(box);
    return box;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption, QRect where) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    // Enter presses no button in this dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The length is passed explicitly, so a zero character inside the text does not cut it short.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QLineEdit* box) {
    QByteArray bytes = box->text().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

frmConfig::frmConfig(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Configure"));
    // The icon comes from the application (QApplication::windowIcon).
    resize(twips(0, 0, 3480, 2175).size());

    lblServer_ = makeLabel(this, "lblServer", "Server", twips(120, 120, 1335, 255));
    txtServer_ = makeBox(this, "txtServer", twips(1560, 120, 1815, 285), lblServer_);
    lblDB_ = makeLabel(this, "lblDB", "Database", twips(120, 480, 1335, 255));
    txtDB_ = makeBox(this, "txtDB", twips(1560, 480, 1815, 285), lblDB_);
    lblUserName_ = makeLabel(this, "lblUserName", "Username", twips(120, 840, 1335, 255));
    txtUserName_ = makeBox(this, "txtUserName", twips(1560, 840, 1815, 285), lblUserName_);
    lblPassword_ = makeLabel(this, "lblPassword", "Password", twips(120, 1200, 1335, 255));
    txtPassword_ = makeBox(this, "txtPassword", twips(1560, 1200, 1815, 285), lblPassword_);
    txtPassword_->setEchoMode(QLineEdit::Password);
    // Typed characters show as "*" rather than the style's own mask.
    txtPassword_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    cmdOK_ = makeButton(this, "cmdOK", "OK", twips(240, 1680, 1335, 375));
    cmdCancel_ = makeButton(this, "cmdCancel", "Cancel", twips(1800, 1680, 1335, 375));

    QWidget::setTabOrder(txtServer_, txtDB_);
    QWidget::setTabOrder(txtDB_, txtUserName_);
    QWidget::setTabOrder(txtUserName_, txtPassword_);
    QWidget::setTabOrder(txtPassword_, cmdOK_);
    QWidget::setTabOrder(cmdOK_, cmdCancel_);
    txtServer_->setFocus();

    connect(cmdOK_, &QPushButton::clicked, this, &frmConfig::cmdOKClick);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void frmConfig::setConfig(torvane::config& cfg) {
    config_ = &cfg;
    txtServer_->setText(fromUtf8(cfg.server()));
    txtDB_->setText(fromUtf8(cfg.alias()));
    txtUserName_->setText(fromUtf8(cfg.username()));
    txtPassword_->setText(fromUtf8(cfg.password()));
}

void frmConfig::cmdOKClick() {
    if (config_) {
        config_->setServer(toUtf8(txtServer_));
        config_->setAlias(toUtf8(txtDB_));
        config_->setUsername(toUtf8(txtUserName_));
        config_->setPassword(toUtf8(txtPassword_));
    }
    accept();
}

void frmConfig::keyPressEvent(QKeyEvent* event) {
    // Esc is no cancel button here: the dialog stays open. The close box
    // still closes it, through reject().
    if (event->matches(QKeySequence::Cancel)) {
        // Returning before QDialog sees the key is what keeps the dialog open, since its own
        // handler would call reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace torvane

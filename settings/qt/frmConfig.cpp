#include "settings/qt/frmConfig.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

#include "settings/config.h"
#include "design/qt/form_design_qt.h"

namespace torvane {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

class frmConfig::View : public ConfigDialogView {
  public:
    explicit View(frmConfig& dialog) : dialog_(dialog) {}
    std::string text(ConfigControl box) const override { return toUtf8(edit(box)->text()); }
    void setText(ConfigControl box, const std::string& text) override {
        edit(box)->setText(fromUtf8(text));
    }
    void close() override { dialog_.done(dialog_.closeResult_); }
    std::string askHistoryFile(const std::string& current) override {
        // A save dialog: the file may be one to make, by the first recording.
        QFileDialog files(&dialog_, QString::fromUtf8(kHistoryBrowseTitle));
        files.setObjectName(QStringLiteral("dlgHistoryFile"));
        files.setAcceptMode(QFileDialog::AcceptSave);
        files.setFileMode(QFileDialog::AnyFile);
        files.setOption(QFileDialog::DontConfirmOverwrite);
        files.setNameFilters({QString::fromUtf8(kHistoryFilterName) + QStringLiteral(" (") +
                                  QString::fromUtf8(kHistoryPattern) + QStringLiteral(")"),
                              QStringLiteral("All files (*)")});
        const QFileInfo start(fromUtf8(current));
        if (!current.empty() && start.dir().exists()) {
            files.setDirectory(start.dir());
            files.selectFile(start.fileName());
        } else {
            files.setDirectory(QDir::homePath());
        }
        if (files.exec() != QDialog::Accepted) return {};
        const QStringList chosen = files.selectedFiles();
        return chosen.isEmpty() ? std::string() : toUtf8(chosen.front());
    }

  private:
    QLineEdit* edit(ConfigControl box) const {
        return qobject_cast<QLineEdit*>(dialog_.controls_.at(box));
    }
    frmConfig& dialog_;
};

frmConfig::frmConfig(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      view_(std::make_unique<View>(*this)),
      logic_(*view_) {
    setObjectName(QString::fromUtf8(kConfigDialogForm.name));
    setWindowTitle(QString::fromUtf8(kConfigDialogForm.caption));
    // The icon comes from the application (QApplication::windowIcon).
    resize(px(kConfigDialogForm.clientWidth), px(kConfigDialogForm.clientHeight));

    QLabel* lastLabel = nullptr;
    for (const auto& design : kConfigDialogDesign) {
        QWidget* w = nullptr;
        const QString caption = QString::fromUtf8(design.caption);
        switch (design.kind) {
            case ControlKind::label:
                w = lastLabel = new QLabel(caption, this);
                break;
            case ControlKind::textBox:
            case ControlKind::passwordBox: {
                auto* box = new QLineEdit(this);
                if (design.kind == ControlKind::passwordBox) {
                    box->setEchoMode(QLineEdit::Password);
                    // Typed characters show as "*" rather than the style's own mask.
                    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
                }
                // The label before the box names it for screen readers.
                if (lastLabel) lastLabel->setBuddy(box);
                w = box;
                break;
            }
            case ControlKind::button: {
                auto* button = new QPushButton(caption, this);
                // Enter presses no button in this dialog.
                button->setAutoDefault(false);
                button->setDefault(false);
                w = button;
                break;
            }
            default:
                continue;
        }
        w->setObjectName(QString::fromUtf8(design.name));
        w->setGeometry(twipRect(design.rect));
        controls_[design.id] = w;
    }

    const std::vector<ConfigControl> order = tabOrder(kConfigDialogDesign);
    for (size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(controls_.at(order[i]), controls_.at(order[i + 1]));
    controls_.at(ConfigControl::txtServer)->setFocus();

    connect(qobject_cast<QPushButton*>(controls_.at(ConfigControl::cmdOK)), &QPushButton::clicked,
            this, [this] {
                closeResult_ = QDialog::Accepted;
                logic_.cmdOK_Click();
            });
    connect(qobject_cast<QPushButton*>(controls_.at(ConfigControl::cmdBrowse)),
            &QPushButton::clicked, this, [this] { logic_.cmdBrowse_Click(); });
    connect(qobject_cast<QPushButton*>(controls_.at(ConfigControl::cmdCancel)),
            &QPushButton::clicked, this, [this] {
                closeResult_ = QDialog::Rejected;
                logic_.cmdCancel_Click();
            });
}

frmConfig::~frmConfig() = default;

void frmConfig::keyPressEvent(QKeyEvent* event) {
    // Esc is no cancel button here: the dialog stays open. The close box
    // still closes it, through reject().
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace torvane

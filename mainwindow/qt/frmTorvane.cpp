/*
 * Builds the main window's widgets from the kMainWindowDesign table, passes their signals to
 * MainWindowLogic, and lets that logic act on the widgets through the nested View. A signal calls
 * a handler of the logic, which answers by calling View, and View finds its target by id in
 * widgets_ or actions_. The constructor fills those two maps before it sets the tab order and
 * connects signals, since both steps look controls up in them. Sizes are twips on the logic's side
 * and pixels on Qt's, and are converted here. The destructor takes apart whatever calls or shows
 * the logic before the logic itself.
 */
#include "mainwindow/qt/frmTorvane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QToolTip>
#include <QUrl>

#include <vector>

#include "grid/qt/flexgrid.h"
#include "mainwindow/qt/frmAccessingDB.h"
#include "mainwindow/qt/frmReviewProgress.h"
#include "mainwindow/qt/frmWhoCanSee.h"
#include "mainwindow/qt/user_list_box.h"
#include "settings/qt/config_prompts_qt.h"
#include "design/qt/form_design_qt.h"

namespace torvane {

namespace {

// The length is passed along, so text with a zero byte inside is converted whole instead of ending
// there.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    // The bytes need a name of their own: constData() points into them, and they must live until
    // the string has copied them.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A frame's caption font must not reach the controls inside it: they keep the
// default font, so each child is given that font explicitly.
void keepDefaultFontInside(QWidget* frame) {
    QFont normal = QApplication::font();
    // Marks each attribute of the font as set on purpose. Without this, setFont would treat them
    // as unset and fill them in from the frame's caption font.
    normal.setResolveMask(QFont::AllPropertiesResolved);
    // Direct children are enough, because a child hands its own font on to the widgets inside it.
    for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setFont(normal);
    }
}

}  // namespace

// The behaviour's view: reads and writes the widgets, nothing more.
class frmTorvane::View : public MainWindowView {
  public:
    // Runs among the window's member initialisers, when no control and no logic exist yet, so it
    // may only keep the reference. The other methods look up widgets and logic_ at the time of the
    // call.
    explicit View(frmTorvane& w) : w_(w) {}

    // The id must belong to a check box: widget() throws std::out_of_range for an unknown id, and
    // the cast gives null for another kind of control. text() below has the same rule for line
    // edits.
    bool isTicked(MainControl box) const override {
        return qobject_cast<QCheckBox*>(w_.widget(box))->isChecked();
    }
    std::string text(MainControl control) const override {
        return toUtf8(qobject_cast<QLineEdit*>(w_.widget(control))->text());
    }
    // Frames take the text as their title and labels as their content. A control of another kind
    // is left as it is, without an error.
    void setText(MainControl control, const std::string& text) override {
        QWidget* target = w_.widget(control);
        if (auto* frame = qobject_cast<QGroupBox*>(target)) {
            frame->setTitle(fromUtf8(text));
        } else if (auto* label = qobject_cast<QLabel*>(target)) {
            label->setText(fromUtf8(text));
        }
    }
    void setEnabled(MainControl control, bool enabled) override {
        // Menu entries are kept in actions_ and controls in widgets_, so both are tried. A
        // top-level menu is in neither map, and its id ends in std::out_of_range from widget().
        if (auto action = w_.actions_.find(control); action != w_.actions_.end()) {
            action->second->setEnabled(enabled);
        } else {
            w_.widget(control)->setEnabled(enabled);
        }
    }

    void setUserEntries(const std::vector<std::string>& entries) override {
        auto* list = qobject_cast<QListWidget*>(w_.widget(MainControl::lstUsers));
        // Clearing and refilling the list moves the current row, and currentRowChanged is
        // connected to lstUsers_Click. The blocker keeps the refill from reaching the logic as if
        // the user had picked an entry.
        const QSignalBlocker quiet(list);
        list->clear();
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(entries.size()));
        for (const std::string& e : entries) texts << fromUtf8(e);
        list->addItems(texts);
        // No entry current and none selected. Set through the view, so that
        // focus arriving by Tab does not make the first entry current.
        list->setCurrentIndex(QModelIndex());
        list->clearSelection();
    }
    // Gives -1 while no entry is current, which is how setUserEntries leaves the list.
    int currentUserIndex() const override {
        return qobject_cast<QListWidget*>(w_.widget(MainControl::lstUsers))->currentRow();
    }

    // The grid shows cells that the logic owns, so it has to be told when they change. A sort is
    // reported separately from other changes.
    void gridChanged(GridChange change) override {
        if (change == GridChange::sorted) {
            w_.flxGroups_->storeReordered();
        } else {
            w_.flxGroups_->storeChanged();
        }
    }
    void setGridColWidth(int col, int twips) override { w_.flxGroups_->setColWidth(col, twips); }
    void setGridColAlignment(int col, int alignment) override {
        w_.flxGroups_->setColAlignment(col, alignment);
    }
    void showWhoCanSee(std::unique_ptr<WhoCanSee> rows) override {
        MainWindowLogic* logic = w_.logic_.get();
        // The window deletes itself when closed and is otherwise deleted as a child of the main
        // window, so no pointer is kept and several can be open at once. The export callback holds
        // the logic by plain pointer, which is why the destructor deletes these windows before
        // logic_. Whether export is allowed is asked once, here; a window already open does not
        // follow later changes.
        auto* window = new frmWhoCanSee(
            std::move(rows), logic->canExport(),
            [logic](const GridData& cells) { logic->cmdWhoCanSeeExport_Click(cells); }, &w_);
        window->show();
    }

    // The default locale decides the order and separators of the fields, so the text differs
    // between machines and suits display, not comparison or parsing.
    std::string localeDateText(const DateTime& v, bool withTime) const override {
        const QDate date(v.year, v.month, v.day);
        if (!withTime) return toUtf8(QLocale().toString(date, QLocale::ShortFormat));
        return toUtf8(QLocale().toString(QDateTime(date, QTime(v.hour, v.minute, v.second)),
                                         QLocale::ShortFormat));
    }

    void setMousePointer(MousePointer pointer) override {
        if (pointer == MousePointer::hourglass) {
            w_.setCursor(Qt::WaitCursor);
        } else {
            w_.unsetCursor();
        }
    }
    void startFilterTimer(int milliseconds) override {
        // Each call drops the wait in progress and begins a new one. With 300 ms and calls at 0
        // and 200 ms, the single-shot timer fires once, at 500 ms.
        w_.filterTimer_.stop();
        w_.filterTimer_.setInterval(milliseconds);
        w_.filterTimer_.start();
    }
    void stopFilterTimer() override { w_.filterTimer_.stop(); }
    void applyLayout(const MainWindowLayout& layout) override { w_.applyLayout(layout); }
    void showProgressWindow() override {
        w_.progress_ = std::make_unique<frmAccessingDB>();
        w_.progress_->show();
    }
    void closeProgressWindow() override { w_.progress_.reset(); }
    // Lets windows paint during long work that does not return to the event loop. User input and
    // timers are delivered too, so a handler of the logic can be entered while the call that led
    // here is still running.
    void doEvents() override { QCoreApplication::processEvents(); }

    // Returns an empty string when the user cancels, so the caller must take an empty path as "do
    // not save".
    std::string askSavePath(const SaveFileQuestion& q) override {
        QFileDialog dialog(&w_, fromUtf8(q.title));
        dialog.setObjectName(QStringLiteral("dlgSaveReview"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(fromUtf8(q.filterName + " (" + q.pattern + ")"));
        // Added only when the typed name has no suffix: with "html", "review" becomes
        // "review.html" and "review.htm" stays.
        dialog.setDefaultSuffix(fromUtf8(q.extension));
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The Documents folder may be unknown to the system or not exist on disk; the home folder
        // serves then.
        if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
        dialog.setDirectory(folder);
        dialog.selectFile(fromUtf8(q.fileName));
        // The dialog asks before it gives back a file that exists.
        if (dialog.exec() != QDialog::Accepted) return {};
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? std::string() : toUtf8(chosen.front());
    }
    void showReviewProgress() override {
        MainWindowLogic* logic = w_.logic_.get();
        // show() returns at once, so the review goes on while the window is up. Cancel reaches the
        // logic through a plain pointer, so the window must be gone before logic_ is; the
        // destructor sees to that.
        w_.reviewProgress_ =
            std::make_unique<frmReviewProgress>([logic] { logic->cmdReviewCancel_Click(); }, &w_);
        w_.reviewProgress_->show();
    }
    void setReviewProgress(int percent) override {
        // A percentage that arrives while no progress window is open is dropped.
        if (w_.reviewProgress_) w_.reviewProgress_->setPercent(percent);
    }
    // Deletes the window at once. It must not be called from inside the window's own Cancel
    // callback, which would still be running in the deleted object.
    void closeReviewProgress() override { w_.reviewProgress_.reset(); }
    bool openInBrowser(const std::string& path) override {
        // The desktop chooses the program by its own file associations. The result tells whether
        // the request was accepted, not whether the page was displayed.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fromUtf8(path)));
    }
    void unload() override { w_.close(); }
    void endProgram() override {
        // hide, not close: closing the last window would quit with exit code 0.
        w_.hide();
        // exec() returns this 1 to runWindow, which makes it the exit status of the program unless
        // a signal ended it.
        QCoreApplication::exit(1);
    }

    void showConfigDialog(config& cfg) override { w_.settings_->showConfigDialog(cfg); }
    MessageAnswer showMessage(const Message& message) override {
        return w_.settings_->showMessage(message);
    }

  private:
    frmTorvane& w_;
};

// Members are built in the order the header declares them: settings_, then view_, then logic_,
// which takes *view_ and so needs it to exist. Keep that order in the header; the order written
// here has no effect.
frmTorvane::frmTorvane(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent),
      settings_(std::make_unique<QtSettingsFrontEnd>(this)),
      view_(std::make_unique<View>(*this)),
      logic_(std::make_unique<MainWindowLogic>(*view_, std::move(services))) {
    setObjectName(QString::fromUtf8(kMainWindowForm.name));
    setWindowTitle(QString::fromUtf8(kMainWindowForm.caption));

    filterTimer_.setObjectName(QStringLiteral("filterTimer"));
    filterTimer_.setSingleShot(true);

    createControls();
    setTabOrderAndBuddies();
    // Connected last, so the ticks that createControls sets from the design do not reach the logic
    // as clicks or toggles.
    connectEvents();

    // The design size is the client area: below the menu bar, inside the frame.
    centralWidget()->setMinimumSize(0, 0);
    resize(px(kMainWindowForm.clientWidth),
           px(kMainWindowForm.clientHeight) + menuBar()->sizeHint().height());
}

frmTorvane::~frmTorvane() {
    // The timer and the review window both call the logic through plain pointers, so they are
    // silenced first.
    filterTimer_.stop();
    reviewProgress_.reset();
    // The who-can-see windows export through the behaviour: they go first.
    qDeleteAll(findChildren<frmWhoCanSee*>(Qt::FindDirectChildrenOnly));
    // The grid shows the behaviour's cells: it goes before them.
    delete takeCentralWidget();
    // eventFilter tests this pointer before it uses the grid.
    flxGroups_ = nullptr;
    // Done by hand while view_ and settings_ still exist, as the logic refers to the view.
    // widgets_ now holds pointers to deleted controls, so nothing called from the logic's
    // destructor may use one.
    logic_.reset();
}

// Goes through the table in order, so a menu or frame must be listed before what it contains: at()
// throws std::out_of_range for a container not made yet. Fonts wait for a second pass, when the
// frames have all their children.
void frmTorvane::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    std::map<MainControl, QMenu*> menus;

    for (const auto& design : kMainWindowDesign) {
        const QString name = QString::fromUtf8(design.name);
        const QString caption = QString::fromUtf8(design.caption);
        if (design.kind == ControlKind::menu) {
            QMenu* menu = menuBar()->addMenu(caption);
            menu->setObjectName(name);
            menus[design.id] = menu;
            continue;
        }
        if (design.kind == ControlKind::menuItem || design.kind == ControlKind::separator) {
            QMenu* menu = menus.at(design.container);
            QAction* action = design.kind == ControlKind::separator ? menu->addSeparator()
                                                                    : menu->addAction(caption);
            action->setObjectName(name);
            // Zero means no shortcut; 'E' would give Ctrl+E.
            if (design.ctrlKey) {
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QChar(design.ctrlKey)));
                // The shortcuts live on the window; a line edit with focus
                // claims Ctrl+C and Ctrl+X for Copy and Cut before the window
                // sees them.
                action->setShortcutContext(Qt::WindowShortcut);
                addAction(action);
            }
            actions_[design.id] = action;
            continue;
        }

        QWidget* container =
            design.container == MainControl::window ? client : widgets_.at(design.container);
        QWidget* w = nullptr;
        switch (design.kind) {
            case ControlKind::frame:
                w = new QGroupBox(caption, container);
                break;
            case ControlKind::checkBox: {
                auto* box = new QCheckBox(caption, container);
                box->setChecked(design.ticked);
                w = box;
                break;
            }
            case ControlKind::label: {
                auto* label = new QLabel(caption, container);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                w = label;
                break;
            }
            case ControlKind::textBox:
            case ControlKind::passwordBox: {
                auto* box = new QLineEdit(container);
                if (design.kind == ControlKind::passwordBox) box->setEchoMode(QLineEdit::Password);
                w = box;
                break;
            }
            case ControlKind::pictureButton: {
                auto* button = new QPushButton(container);
                button->setIcon(QIcon(QStringLiteral(":/torvane/export.png")));
                button->setIconSize(QSize(91, 14));
                // The button shows only a picture, so the caption becomes the name for screen
                // readers and the tooltip.
                button->setAccessibleName(caption);
                button->setToolTip(caption);
                w = button;
                break;
            }
            case ControlKind::button:
                w = new QPushButton(caption, container);
                break;
            case ControlKind::listBox: {
                auto* list = new UserListBox(container);
                list->setSelectionMode(QAbstractItemView::SingleSelection);
                list->setAccessibleName(caption);
                w = list;
                break;
            }
            case ControlKind::grid:
                // The grid is given the logic's own cells, so logic_ must be built before the
                // controls and outlive the grid.
                flxGroups_ = new FlexGrid(logic_->flxGroups(), container);
                flxGroups_->setAccessibleName(caption);
                w = flxGroups_;
                break;
            default:
                // A kind without a case gets no widget and no entry in widgets_, so a later
                // widget() call for its id throws.
                continue;
        }
        w->setObjectName(name);
        // The rectangle is relative to the container, which is the widget's parent.
        w->setGeometry(twipRect(design.rect));
        widgets_[design.id] = w;
    }

    for (const auto& design : kMainWindowDesign) {
        if (design.kind != ControlKind::frame || !design.font.family) continue;
        QWidget* frame = widget(design.id);
        frame->setFont(qtFont(design.font));
        // Resets nested frames too. They come later in the table than the frame around them, so a
        // nested frame with a font of its own receives it afterwards.
        keepDefaultFontInside(frame);
    }
}

void frmTorvane::setTabOrderAndBuddies() {
    // A label names the text box that follows it, for screen readers too.
    const ControlDesign<MainControl>* lastLabel = nullptr;
    for (const auto& design : kMainWindowDesign) {
        // The nearest label above wins: for label A, label B, text box, only B gets the box as
        // buddy. Password boxes are not paired.
        if (design.kind == ControlKind::label) lastLabel = &design;
        if (design.kind == ControlKind::textBox && lastLabel)
            qobject_cast<QLabel*>(widget(lastLabel->id))->setBuddy(widget(design.id));
    }
    const std::vector<MainControl> order = tabOrder(kMainWindowDesign);
    // Links neighbours: a, b, c gives a to b and b to c. Writing i + 1 < size() also copes with an
    // empty order, where size() - 1 would wrap round to a huge number.
    for (size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(widget(order[i]), widget(order[i + 1]));
}

void frmTorvane::connectEvents() {
    MainWindowLogic* logic = logic_.get();
    for (MainControl id : kUserTypeBoxes) {
        // clicked comes only from the user, not from setChecked. The family boxes below use
        // toggled, which also reports changes made by code.
        connect(qobject_cast<QCheckBox*>(widget(id)), &QCheckBox::clicked, this,
                [logic] { logic->userTypeBox_Click(); });
    }
    connect(qobject_cast<QLineEdit*>(widget(MainControl::txtUsernameFilter)),
            &QLineEdit::textChanged, this, [logic] { logic->txtUsernameFilter_Change(); });
    connect(&filterTimer_, &QTimer::timeout, this, [logic] { logic->filterTimer_Timer(); });
    // Reports mouse and arrow keys alike, but not a click on the entry that is already current.
    connect(qobject_cast<QListWidget*>(widget(MainControl::lstUsers)),
            &QListWidget::currentRowChanged, this, [logic] { logic->lstUsers_Click(); });
    for (MainControl id : kFamilyBoxes) {
        connect(qobject_cast<QCheckBox*>(widget(id)), &QCheckBox::toggled, this,
                [logic] { logic->familyBox_Click(); });
    }
    connect(flxGroups_, &FlexGrid::Click, this, [this, logic] {
        logic->flxGroups_Click(flxGroups_->MouseRow(), flxGroups_->MouseCol());
    });
    // A data row's tooltip names the routes; its context menu opens the window
    // of who can see the group.
    flxGroups_->viewport()->installEventFilter(this);
    flxGroups_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(flxGroups_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int viewRow = flxGroups_->rowAt(pos.y());
        if (viewRow < 0) return;
        // rowAt counts from the first data row, while the logic counts the fixed rows as well:
        // with one fixed row, view row 0 is row 1. Below the last row rowAt gives -1, and no menu
        // opens.
        const int row = viewRow + flxGroups_->FixedRows();
        // popup() returns before the user chooses, so the menu lives on the heap and deletes
        // itself on closing, and the row is copied into the handler.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("mnuGroupRow"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* who = menu->addAction(QString::fromUtf8(kWhoCanSeeMenuText));
        who->setObjectName(QStringLiteral("mnuWhoCanSee"));
        connect(who, &QAction::triggered, this, [this, row] { logic_->mnuWhoCanSee_Click(row); });
        menu->popup(flxGroups_->viewport()->mapToGlobal(pos));
    });
    connect(qobject_cast<QPushButton*>(widget(MainControl::cmdExportToExcel)),
            &QPushButton::clicked, this, [logic] { logic->cmdExportToExcel_Click(); });
    // at() throws if the design has no such entry, so a missing menu item shows up as the window
    // is built, not when it is first used.
    connect(actions_.at(MainControl::mnuExcel), &QAction::triggered, this,
            [logic] { logic->mnuExcel_Click(); });
    connect(actions_.at(MainControl::mnuExit), &QAction::triggered, this,
            [logic] { logic->mnuExit_Click(); });
    connect(actions_.at(MainControl::mnuConfigure), &QAction::triggered, this,
            [logic] { logic->mnuConfigure_Click(); });
    connect(actions_.at(MainControl::mnuAccessReview), &QAction::triggered, this,
            [logic] { logic->mnuAccessReview_Click(); });
}

bool frmTorvane::eventFilter(QObject* watched, QEvent* event) {
    // A scroll area's tooltip events arrive at its viewport, so positions here are already in the
    // coordinates rowAt expects.
    if (event->type() == QEvent::ToolTip && flxGroups_ && watched == flxGroups_->viewport()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int viewRow = flxGroups_->rowAt(help->pos().y());
        const std::string text = viewRow < 0
                                     ? std::string()
                                     : logic_->flxGroups_ToolTip(viewRow + flxGroups_->FixedRows());
        if (text.empty()) {
            // Without this, the tip of the row the mouse has just left could stay on screen over a
            // place that has none.
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), fromUtf8(text), flxGroups_->viewport());
        }
        // The event ends here in both cases, so the grid's own tooltip handling does not run.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QSize frmTorvane::frameExtra() const {
    // Without a window manager (or before the first show) there is no frame,
    // and the outer size is the window's own.
    return frameGeometry().size() - geometry().size();
}

void frmTorvane::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A minimised window has no useful size to lay out, and logic_ is empty while the window is
    // being built or taken down.
    if (isMinimized() || !logic_) return;
    const QSize extra = frameExtra();
    // The logic reckons in outer sizes: a client of 800 by 600 with 16 by 39 of frame is passed as
    // 816 by 639, in twips. If the layout then resizes the window, another resize event brings the
    // new size back here.
    logic_->Form_Resize(twipsOf(width() + extra.width()), twipsOf(height() + extra.height()));
}

void frmTorvane::applyLayout(const MainWindowLayout& l) {
    if (l.windowResized) {
        const QSize extra = frameExtra();
        // The reverse of resizeEvent: resize() takes the size without the frame, so an outer width
        // of 816 with 16 of frame becomes 800.
        resize(px(l.windowWidth) - extra.width(), px(l.windowHeight) - extra.height());
    }
    // Only these four controls follow the window's size; the others keep the place createControls
    // gave them.
    widget(MainControl::fraMain)->setGeometry(twipRect(l.fraMain));
    widget(MainControl::flxGroups)->setGeometry(twipRect(l.flxGroups));
    widget(MainControl::lstUsers)->setGeometry(twipRect(l.lstUsers));
    widget(MainControl::fraResults)->setGeometry(twipRect(l.fraResults));
}

}  // namespace torvane

/*
 * Runs the main window as a chain of queries: the filter controls decide the user list, and the
 * chosen user with the family boxes decides the group grid, the counts and the results title.
 * load() must succeed before the handlers can work, since it creates appConfig, through which they
 * reach the connection. User type and name changes go through one shared timer to loadUsers, which
 * ends in loadGroups; a click in the list or on a family box goes straight to loadGroups. Errors
 * that leave a handler end in endWithRunTimeError, which stops the program.
 */
#include "mainwindow/frmTorvane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>

#include "grid/flexgrid.h"
#include "mainwindow/command_timeout.h"
#include "mainwindow/date_key.h"
#include "mainwindow/frmAccessingDB.h"
#include "mainwindow/layout.h"
#include "mainwindow/queries.h"
#include "mainwindow/spreadsheet_export.h"
#include "mainwindow/twips.h"
#include "mainwindow/user_list.h"
#include "mainwindow/user_list_box.h"
#include "mainwindow/wait_cursor.h"
#include "settings/config_prompts_qt.h"
#include "settings/message_boxes_qt.h"

namespace torvane {

namespace {

// Where a user-list entry keeps the last and first name of its row.
constexpr int kRowNamesRole = Qt::UserRole;

// The families are tried in the order given; the style hint steers the font matching when none of
// them is installed.
QFont frameCaptionFont() {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    f.setBold(true);
    return f;
}

// A frame's caption font must not reach the controls inside it: they keep the
// default font, so each child is given that font explicitly.
void keepDefaultFontInside(QWidget* frame) {
    QFont normal = QApplication::font();
    // Marks each font attribute as set on purpose. The application font carries no such marks, and
    // Qt would then fill the attributes from the parent, so the children would turn bold with the
    // frame.
    normal.setResolveMask(QFont::AllPropertiesResolved);
    // Reaches just the children that exist at the time of the call, so the frame must be filled
    // first.
    for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setFont(normal);
    }
}

// The box starts ticked. createControls connects the boxes after they are all built, so this first
// tick starts no query.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setChecked(true);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* f = new QGroupBox(caption, parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(geometry);
    return f;
}

// A field as the user sees it: a date is the locale's short date, with the
// time unless it is midnight; anything else as plain text.
QString shownText(const FieldValue& value) {
    // With an English (US) locale, 5 March 2024 at 00:00:00 shows as the date alone and at
    // 14:30:00 as date and time. A value that truly means midnight looks the same as a plain date.
    if (const auto* v = std::get_if<DateTime>(&value)) {
        const QDate date(v->year, v->month, v->day);
        if (v->hour == 0 && v->minute == 0 && v->second == 0) {
            return QLocale().toString(date, QLocale::ShortFormat);
        }
        return QLocale().toString(QDateTime(date, QTime(v->hour, v->minute, v->second)),
                                  QLocale::ShortFormat);
    }
    return QString::fromStdString(fieldText(value));
}

// A date that arrives as text is shown as a date too.
QString dateFieldText(const FieldValue& value) {
    // Text that fieldAsDate cannot read falls through and is shown as it came.
    if (std::holds_alternative<std::string>(value)) {
        if (auto d = fieldAsDate(value)) return shownText(FieldValue{*d});
    }
    return shownText(value);
}

}  // namespace

frmTorvane::frmTorvane(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("frmTorvane"));
    setWindowTitle(QStringLiteral("Torvane"));

    // Prompts passed in by the caller are used but not owned, so they must outlive the window.
    // Otherwise the window makes its own, and the raw pointer refers to the owned object.
    if (services_.configPrompts) {
        configPrompts_ = services_.configPrompts;
    } else {
        ownConfigPrompts_ = std::make_unique<QtConfigPrompts>(this);
        configPrompts_ = ownConfigPrompts_.get();
    }
    if (services_.mainPrompts) {
        mainPrompts_ = services_.mainPrompts;
    } else {
        ownMessageBoxes_ = std::make_unique<QtMessageBoxes>(this);
        // The standard prompts are built on ownMessageBoxes_, which the class declares before
        // ownMainPrompts_, so it is destroyed after them.
        ownMainPrompts_ = std::make_unique<StandardMainPrompts>(*ownMessageBoxes_);
        mainPrompts_ = ownMainPrompts_.get();
    }

    filterTimer.setObjectName(QStringLiteral("filterTimer"));
    filterTimer.setSingleShot(true);
    connect(&filterTimer, &QTimer::timeout, this,
            [this] { handle([this] { filterTimer_Timer(); }); });

    // The order matters: the tab order needs the controls, and the resize below needs both the
    // filled menu bar for its height and the frames that applyLayout sizes.
    createControls();
    createMenus();
    setTabOrderAndBuddies();

    // The design size is the client area: below the menu bar, inside the frame.
    centralWidget()->setMinimumSize(0, 0);
    resize(px(11520), px(11880) + menuBar()->sizeHint().height());
}

// The timer stops first, so no tick can reach loadUsers once appConfig is gone. The child widgets
// are still alive here; the base class deletes them later.
frmTorvane::~frmTorvane() {
    filterTimer.stop();
    xlApp.reset();
    appConfig.reset();
}

// Each position is relative to the parent, so a control inside a frame counts from the frame's
// corner. The signals are connected at the end, when every widget the handlers touch exists.
void frmTorvane::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    fraUserFilters = frame(client, "fraUserFilters", QStringLiteral("User Filters"),
                           twipRect(120, 120, 5055, 1695));
    chkNetwork = checkBox(fraUserFilters, "chkNetwork", QStringLiteral("&Network"),
                          twipRect(120, 360, 1695, 255));
    chkRemote = checkBox(fraUserFilters, "chkRemote", QStringLiteral("&Remote"),
                         twipRect(120, 600, 1695, 255));
    chkConcurrent = checkBox(fraUserFilters, "chkConcurrent", QStringLiteral("Conc&urrent"),
                             twipRect(3480, 360, 1455, 255));
    chkTemplate = checkBox(fraUserFilters, "chkTemplate", QStringLiteral("&Template"),
                           twipRect(3480, 840, 1455, 255));
    chkWebViewer = checkBox(fraUserFilters, "chkWebViewer", QStringLiteral("Web &Viewer"),
                            twipRect(1680, 360, 1695, 255));
    chkWebOnly = checkBox(fraUserFilters, "chkWebOnly", QStringLiteral("W&eb Only"),
                          twipRect(1680, 600, 1695, 255));
    chkRetired = checkBox(fraUserFilters, "chkRetired", QStringLiteral("&Retired"),
                          twipRect(3480, 600, 1455, 255));
    lblUserNameFilter = label(fraUserFilters, "lblUserNameFilter", QStringLiteral("Username:"),
                              twipRect(120, 960, 1815, 255));
    txtUsernameFilter = new QLineEdit(fraUserFilters);
    txtUsernameFilter->setObjectName(QStringLiteral("txtUsernameFilter"));
    txtUsernameFilter->setGeometry(twipRect(120, 1200, 2535, 285));

    fraGroupFilters = frame(client, "fraGroupFilters", QStringLiteral("Group Filters"),
                            twipRect(5280, 120, 1935, 1695));
    chkAccount = checkBox(fraGroupFilters, "chkAccount", QStringLiteral("&Account"),
                          twipRect(240, 360, 1455, 255));
    chkContact = checkBox(fraGroupFilters, "chkContact", QStringLiteral("&Contact"),
                          twipRect(240, 600, 1455, 255));
    chkOpportunity = checkBox(fraGroupFilters, "chkOpportunity", QStringLiteral("&Opportunity"),
                              twipRect(240, 840, 1455, 255));

    fraResults = frame(client, "fraResults", QStringLiteral("Results for:"),
                       twipRect(7320, 120, 4095, 1695));
    lblCountAccount = label(fraResults, "lblCountAccount", QStringLiteral("Account groups:"),
                            twipRect(240, 360, 2295, 255));
    lblCountContact = label(fraResults, "lblCountContact", QStringLiteral("Contact groups:"),
                            twipRect(240, 600, 2295, 255));
    lblCountOpportunity =
        label(fraResults, "lblCountOpportunity", QStringLiteral("Opportunity groups:"),
              twipRect(240, 840, 2295, 255));
    cmdExportToExcel = new QPushButton(fraResults);
    cmdExportToExcel->setObjectName(QStringLiteral("cmdExportToExcel"));
    cmdExportToExcel->setGeometry(twipRect(240, 1200, 1575, 325));
    cmdExportToExcel->setIcon(QIcon(QStringLiteral(":/torvane/export.png")));
    cmdExportToExcel->setIconSize(QSize(91, 14));
    cmdExportToExcel->setAccessibleName(QStringLiteral("Export to Excel"));
    cmdExportToExcel->setToolTip(QStringLiteral("Export to Excel"));

    fraMain = frame(client, "fraMain", QString(), twipRect(120, 1800, 11295, 9975));
    lstUsers = new UserListBox(fraMain);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    lstUsers->setGeometry(twipRect(120, 240, 2535, 9540));
    lstUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    lstUsers->setAccessibleName(QStringLiteral("Users"));
    flxGroups = new FlexGrid(fraMain);
    flxGroups->setObjectName(QStringLiteral("flxGroups"));
    flxGroups->setGeometry(twipRect(2760, 240, 8415, 9615));
    flxGroups->setAccessibleName(QStringLiteral("Groups"));

    const QFont caption = frameCaptionFont();
    // Runs after the frames are filled, because keepDefaultFontInside handles existing children
    // only. fraMain is left out: it has no caption.
    for (QGroupBox* f : {fraUserFilters, fraGroupFilters, fraResults}) {
        f->setFont(caption);
        keepDefaultFontInside(f);
    }

    for (QCheckBox* box : {chkNetwork, chkRemote, chkConcurrent, chkTemplate, chkWebViewer,
                           chkWebOnly, chkRetired}) {
        // clicked follows the user's action and not setChecked. The timer gathers quick clicks on
        // several boxes into one reload of the list.
        connect(box, &QCheckBox::clicked, this, [this] { armFilterTimer(kTypeBoxDelayMs); });
    }
    connect(txtUsernameFilter, &QLineEdit::textChanged, this,
            [this] { armFilterTimer(kNameBoxDelayMs); });
    // The row is -1 when no entry is current. loadUsers blocks this signal while it refills the
    // list.
    connect(lstUsers, &QListWidget::currentRowChanged, this,
            [this](int row) { handle([this, row] { lstUsers_Click(row); }); });
    for (QCheckBox* box : {chkAccount, chkContact, chkOpportunity}) {
        // Unlike the type boxes, these reload the groups at once, and toggled also fires when code
        // changes the tick.
        connect(box, &QCheckBox::toggled, this, [this] { handle([this] { familyBox_Click(); }); });
    }
    connect(flxGroups, &FlexGrid::Click, this, [this] { handle([this] { flxGroups_Click(); }); });
    connect(cmdExportToExcel, &QPushButton::clicked, this,
            [this] { handle([this] { mnuExcel_Click(); }); });
}

void frmTorvane::createMenus() {
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuExcel = mnuFile->addAction(QStringLiteral("Export to Excel"));
    mnuExcel->setObjectName(QStringLiteral("mnuExcel"));
    mnuExcel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction* divider = mnuFile->addSeparator();
    divider->setObjectName(QStringLiteral("divider"));
    mnuExit = mnuFile->addAction(QStringLiteral("Exit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

    QMenu* mnuTools = menuBar()->addMenu(QStringLiteral("Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuConfigure = mnuTools->addAction(QStringLiteral("Configuration"));
    mnuConfigure->setObjectName(QStringLiteral("mnuConfigure"));
    mnuConfigure->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));

    // The shortcuts live on the window; a line edit with focus claims Ctrl+C
    // and Ctrl+X for Copy and Cut before the window sees them.
    for (QAction* a : {mnuExcel, mnuExit, mnuConfigure}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(mnuExcel, &QAction::triggered, this, [this] { handle([this] { mnuExcel_Click(); }); });
    connect(mnuExit, &QAction::triggered, this, [this] { close(); });
    connect(mnuConfigure, &QAction::triggered, this,
            [this] { handle([this] { mnuConfigure_Click(); }); });
}

void frmTorvane::setTabOrderAndBuddies() {
    lblUserNameFilter->setBuddy(txtUsernameFilter);
    const QWidget* order[] = {chkNetwork,     chkRemote,       chkConcurrent, chkTemplate,
                              chkWebViewer,   chkWebOnly,      chkRetired,    txtUsernameFilter,
                              flxGroups,      lstUsers,        chkAccount,    chkContact,
                              chkOpportunity, cmdExportToExcel};
    // setTabOrder places its second widget right after its first, so the pairs must run from front
    // to back: 14 widgets make 13 calls, each starting where the last one ended.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

// Runs outside handle, so errors other than kErrUserExit reach the caller. A missing spreadsheet
// application is no error here; a failed connection or first query is.
bool frmTorvane::load() {
    try {
        xlApp = services_.makeSpreadsheetApp();
        // A null result is turned into an exception so that both kinds of failure take the same
        // path below.
        if (!xlApp) throw kCannotCreateObject.error();
    } catch (...) {
        // Without a spreadsheet application there is no export for this run;
        // nothing is said about it.
        xlApp.reset();
        mnuExcel->setEnabled(false);
        cmdExportToExcel->setEnabled(false);
    }

    try {
        // The settings must be loaded before loadUsers, which takes both the connection and its
        // SQL dialect from appConfig.
        appConfig = std::make_unique<config>(*configPrompts_, services_.makeConnection);
        appConfig->load();
        {
            frmAccessingDB progress;
            // show() merely queues the painting. Without processEvents the notice could stay blank
            // or unseen, because the query then holds up the event loop. The notice disappears at
            // the end of this block, also when loadUsers throws.
            progress.show();
            QCoreApplication::processEvents();
            loadUsers();
        }
    } catch (const RaisedError& e) {
        // The user gave up on the settings. The false result tells the caller not to show the
        // window.
        if (e.number() == kErrUserExit) {
            close();
            return false;
        }
        throw;
    }
    return true;
}

void frmTorvane::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    applyLayout();
}

// Works in outer window sizes, frame included, because layoutMainWindow is given and returns
// those; the sizes of the controls are taken over as they are.
void frmTorvane::applyLayout() {
    // A minimized window has no useful size to lay out, and the resize below must not act on it.
    if (isMinimized()) return;
    // Without a window manager (or before the first show) there is no frame,
    // and the outer size is the window's own.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const MainWindowLayout l = layoutMainWindow(twipsOf(width() + frameExtra.width()),
                                                twipsOf(height() + frameExtra.height()));
    if (l.windowResized) {
        // resize() takes the size without the frame, so the frame is taken off again. With a frame
        // of 8 by 31 pixels, an outer size of 800 by 600 becomes resize(792, 569). The call can
        // lead back into this method through resizeEvent.
        resize(px(l.windowWidth) - frameExtra.width(), px(l.windowHeight) - frameExtra.height());
    }
    fraMain->resize(px(l.fraMainWidth), px(l.fraMainHeight));
    flxGroups->resize(px(l.flxGroupsWidth), px(l.flxGroupsHeight));
    // The list keeps its width and follows the height alone; fraResults below does the opposite.
    lstUsers->resize(lstUsers->width(), px(l.lstUsersHeight));
    fraResults->resize(px(l.fraResultsWidth), fraResults->height());
}

// Each call starts the wait anew, and the latest delay wins: a box clicked while a name is being
// typed replaces kNameBoxDelayMs with kTypeBoxDelayMs. One tick then covers both changes, since
// loadUsers reads all the filters itself.
void frmTorvane::armFilterTimer(int milliseconds) {
    filterTimer.stop();
    filterTimer.setInterval(milliseconds);
    filterTimer.start();
}

void frmTorvane::filterTimer_Timer() {
    filterTimer.stop();
    loadUsers();
}

// Refills the user list from the filters and then shows the groups for everybody, as no user is
// chosen any more. A query timeout is handled here by asking the user; other errors go on to
// handle or to the caller of load.
void frmTorvane::loadUsers() {
    try {
        {
            // The hourglass lasts for this inner block. It is gone before a timeout question is
            // asked, and loadGroups sets its own.
            WaitCursor hourglass(this);
            UserTypeBoxes boxes;
            boxes.network = chkNetwork->isChecked();
            boxes.remote = chkRemote->isChecked();
            boxes.concurrent = chkConcurrent->isChecked();
            boxes.templ = chkTemplate->isChecked();
            boxes.webViewer = chkWebViewer->isChecked();
            boxes.webOnly = chkWebOnly->isChecked();
            boxes.retired = chkRetired->isChecked();
            const std::string filter = txtUsernameFilter->text().toStdString();
            auto rs = appConfig->conn().Execute(
                userListQuery(boxes, filter, appConfig->conn().dialect()));

            // The old entries stay on screen until the query has answered.
            const QSignalBlocker quiet(lstUsers);
            // Signals are blocked until the end of this block. Otherwise a change of the current
            // row during the refill would call lstUsers_Click and run group queries for half-built
            // lists.
            lstUsers->clear();
            // This entry must stay at row 0, which lstUsers_Click takes to mean everybody. It gets
            // no kRowNamesRole data.
            lstUsers->addItem(QString::fromLatin1(kEverybody));
            while (!rs->atEOF()) {
                const FieldValue& last = rs->Fields("lastname");
                const FieldValue& first = rs->Fields("firstname");
                auto* item = new QListWidgetItem(
                    QString::fromStdString(userListEntry(last, first, rs->Fields("groupCount"))));
                const RowNames names = rowNames(last, first);
                // The names are kept apart from the visible text, which also has the group count
                // worked into it. currentNames expects exactly these two strings, last name first.
                item->setData(kRowNamesRole, QStringList{QString::fromStdString(names.last),
                                                         QString::fromStdString(names.first)});
                lstUsers->addItem(item);
                rs->MoveNext();
            }
            // No entry current and none selected. Set through the view, so that
            // focus arriving by Tab does not make the first entry current.
            lstUsers->setCurrentIndex(QModelIndex());
            lstUsers->clearSelection();
        }
        // Empty names stand for everybody. The call lies inside the try, so a timeout in the group
        // queries also brings up the retry question, and a retry then runs the user list again as
        // well.
        loadGroups(NameParts{});
    } catch (const RaisedError& e) {
        if (e.number() != kErrQueryTimeout) throw;
        if (mainPrompts_->askRetryWithLongerTimeout()) {
            Connection& conn = appConfig->conn();
            // The longer limit is set on the connection itself, so it also holds for later queries
            // on it. If the retry times out too, the nested call asks again and starts from the
            // raised value.
            conn.setCommandTimeout(doubledCommandTimeout(conn.CommandTimeout()));
            loadUsers();
        } else {
            const QSignalBlocker quiet(lstUsers);
            // The user declined: the list stays empty, without even the kEverybody entry. The
            // blocker keeps this from starting another group query.
            lstUsers->clear();
        }
    }
}

// Fills the grid, the three counts and the title for one user, or for everybody when both names
// are empty. The family boxes are read anew on each call.
void frmTorvane::loadGroups(const NameParts& name) {
    WaitCursor hourglass(this);
    FamilyBoxes families;
    families.account = chkAccount->isChecked();
    families.contact = chkContact->isChecked();
    families.opportunity = chkOpportunity->isChecked();
    Connection& conn = appConfig->conn();
    // The query runs before the grid is touched, so if it fails the old rows remain.
    auto groups = conn.Execute(groupsQuery(name, families));

    flxGroups->Clear();
    // Just the header rows are left, so the rows added below do not pile up on those of the
    // previous user.
    flxGroups->setRows(flxGroups->FixedRows());
    for (int col = 0; col < 4; ++col) flxGroups->setColWidth(col, 2000);
    // Column 4 has no width and holds the key from dateSortKey. The date in column 3 is text in
    // the locale's form, which does not sort by time: as text, "10/2/2024" comes before
    // "9/2/2024".
    flxGroups->setColWidth(4, 0);
    flxGroups->setTextMatrix(0, 0, QStringLiteral("Family"));
    flxGroups->setTextMatrix(0, 1, QStringLiteral("Plugin Name"));
    flxGroups->setTextMatrix(0, 2, QStringLiteral("Plugin Create By"));
    flxGroups->setTextMatrix(0, 3, QStringLiteral("Plugin Created"));
    for (int col = 0; col < 4; ++col) flxGroups->setColAlignment(col, 0);

    const QChar tab(u'\t');
    while (!groups->atEOF()) {
        const FieldValue& created = groups->Fields("createDate");
        // The tabs divide the text into cells, so the order here must match the headers above.
        // groupOfRow relies on it too, reading family and name from columns 0 and 1.
        flxGroups->AddItem(shownText(groups->Fields("FAMILY")) + tab +
                           shownText(groups->Fields("NAME")) + tab +
                           shownText(groups->Fields("createUser")) + tab + dateFieldText(created) +
                           tab + QString::fromStdString(dateSortKey(created)));
        groups->MoveNext();
    }

    // The counts are asked for without the family boxes. With Contact unticked the grid is queried
    // without that family, while its count is still requested.
    auto counts = conn.Execute(countsQuery(name));
    // Set to 0 first, because a family without a row in the result would otherwise keep the count
    // of the previous user.
    lblCountAccount->setText(QStringLiteral("Account groups: 0"));
    lblCountContact->setText(QStringLiteral("Contact groups: 0"));
    lblCountOpportunity->setText(QStringLiteral("Opportunity groups: 0"));
    while (!counts->atEOF()) {
        const QString family = shownText(counts->Fields(0));
        const QString count = shownText(counts->Fields(1));
        // The comparison is exact, letter case included. A family with another name changes no
        // label.
        if (family == QLatin1String("Account")) {
            lblCountAccount->setText(QStringLiteral("Account groups: ") + count);
        } else if (family == QLatin1String("Contact")) {
            lblCountContact->setText(QStringLiteral("Contact groups: ") + count);
        } else if (family == QLatin1String("Opportunity")) {
            lblCountOpportunity->setText(QStringLiteral("Opportunity groups: ") + count);
        }
        counts->MoveNext();
    }

    fraResults->setTitle(QStringLiteral("Results for: ") +
                         QString::fromStdString(lookupUserCode(name)));
}

// Gives kEverybody without a query when both names are empty, an empty string when no row matches,
// and otherwise the usercode of the first row.
std::string frmTorvane::lookupUserCode(const NameParts& name) {
    if (name.last.empty() && name.first.empty()) return kEverybody;
    auto rs = appConfig->conn().Execute(userCodeQuery(name));
    if (rs->atEOF()) return {};
    // A NULL usercode shows as nothing after "Results for: ".
    return shownText(rs->Fields("usercode")).toStdString();
}

// With no current entry this passes an empty text and no names. The kEverybody entry carries no
// stored names, so for it chosenNames gets the text alone.
NameParts frmTorvane::currentNames() const {
    const int row = lstUsers->currentRow();
    const QListWidgetItem* item = row >= 0 ? lstUsers->item(row) : nullptr;
    if (!item) return chosenNames("", std::nullopt);
    std::optional<RowNames> names;
    const QStringList kept = item->data(kRowNamesRole).toStringList();
    if (kept.size() == 2) names = RowNames{kept[0].toStdString(), kept[1].toStdString()};
    return chosenNames(item->text().toStdString(), names);
}

// Row 0 is everybody and needs no names. A row of -1, meaning no current entry, goes through
// currentNames.
void frmTorvane::lstUsers_Click(int row) {
    if (row == 0) {
        loadGroups(NameParts{});
        return;
    }
    loadGroups(currentNames());
}

// The user list and its selection stay as they are; just the groups are queried again for the same
// user.
void frmTorvane::familyBox_Click() {
    loadGroups(currentNames());
}

void frmTorvane::flxGroups_Click() {
    // sort_ decides from the clicked cell and its own state whether to sort; without a request the
    // grid stays as it is.
    const auto request = sort_.headerClick(flxGroups->MouseRow(), flxGroups->MouseCol());
    if (!request) return;
    // The selection is narrowed to the key column before setSort, which comes last because it
    // sorts by what is selected at that moment.
    flxGroups->setRow(0);
    flxGroups->setRowSel(0);
    flxGroups->setCol(request->keyColumn);
    flxGroups->setColSel(request->keyColumn);
    flxGroups->setSort(request->setting);
}

void frmTorvane::mnuConfigure_Click() {
    // The reload below takes any pending filter change with it. Left pending,
    // the tick could fall inside the dialog or the question after a failed
    // attempt, and query a connection that is closed.
    filterTimer.stop();
    try {
        // loadUsers follows in the same try, so it runs only if configure returns normally, and
        // giving up in either place closes the window.
        appConfig->configure();
        loadUsers();
    } catch (const RaisedError& e) {
        if (e.number() == kErrUserExit) {
            close();
            return;
        }
        throw;
    }
}

void frmTorvane::mnuExcel_Click() {
    // Without xlApp the command is disabled; a call that arrives anyway is
    // reported rather than ignored.
    if (!xlApp) throw kObjectVariableNotSet.error();
    WaitCursor hourglass(this);
    // The export takes the grid's present cells, so it follows the family boxes, the chosen user
    // and the current sort order.
    exportToSpreadsheet(xlApp.get(), GridDataExport(flxGroups->cells()));
}

// Exceptions must not pass through Qt's event loop, so whatever a handler throws ends here.
// RaisedError keeps its own number and text; other exceptions are reported as kInternalError, with
// their message where they have one.
void frmTorvane::handle(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const RaisedError& e) {
        endWithRunTimeError(e);
    } catch (const std::exception& e) {
        endWithRunTimeError(kInternalError.error(e.what()));
    } catch (...) {
        endWithRunTimeError(kInternalError.error());
    }
}

void frmTorvane::endWithRunTimeError(const RaisedError& error) {
    // The message may run an event loop of its own, and a tick during it would start another
    // query.
    filterTimer.stop();
    mainPrompts_->reportRunTimeError(error);
    // hide, not close: closing the last window would quit with exit code 0.
    hide();
    // Ends the event loop with code 1 but returns here first, so the calling handler still unwinds
    // normally.
    QCoreApplication::exit(1);
}

}  // namespace torvane

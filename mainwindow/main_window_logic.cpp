#include "mainwindow/main_window_logic.h"

#include <exception>
#include <utility>

#include "mainwindow/command_timeout.h"
#include "mainwindow/date_key.h"
#include "mainwindow/layout.h"
#include "spreadsheet/spreadsheet_export.h"

namespace torvane {

namespace {

// The hourglass over the window while a query runs. The pointer comes back
// on every way out of the scope, an error passing through included.
class Hourglass {
  public:
    explicit Hourglass(MainWindowView& view) : view_(view) {
        view_.setMousePointer(MousePointer::hourglass);
    }
    ~Hourglass() { view_.setMousePointer(MousePointer::normal); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

  private:
    MainWindowView& view_;
};

// The progress window, shown for the first load of the user list and
// unloaded on every way out.
class ProgressWindow {
  public:
    explicit ProgressWindow(MainWindowView& view) : view_(view) { view_.showProgressWindow(); }
    ~ProgressWindow() { view_.closeProgressWindow(); }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

  private:
    MainWindowView& view_;
};

// Once the grid's cells have been touched the view is told, also when a
// later step fails and leaves the new rows with the old labels.
class GridRefresh {
  public:
    GridRefresh(MainWindowView& view, GridChange change) : view_(view), change_(change) {}
    ~GridRefresh() { view_.gridChanged(change_); }
    GridRefresh(const GridRefresh&) = delete;
    GridRefresh& operator=(const GridRefresh&) = delete;

  private:
    MainWindowView& view_;
    GridChange change_;
};

// The review's progress window, closed on every way out; the flag that
// keeps the window's other handlers off the connection goes with it.
class ReviewProgressWindow {
  public:
    ReviewProgressWindow(MainWindowView& view, bool& running) : view_(view), running_(running) {
        running_ = true;
        view_.showReviewProgress();
        view_.setReviewProgress(0);
    }
    ~ReviewProgressWindow() {
        view_.closeReviewProgress();
        running_ = false;
    }
    ReviewProgressWindow(const ReviewProgressWindow&) = delete;
    ReviewProgressWindow& operator=(const ReviewProgressWindow&) = delete;

  private:
    MainWindowView& view_;
    bool& running_;
};

int percentOf(long done, long total) {
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return 100;
    return static_cast<int>(done * 100 / total);
}

constexpr int kGridDataColumns = 4;  // Family, Plugin Name, Plugin Create By, Plugin Created
constexpr int kGroupColumnTwips = 2000;

}  // namespace

MainWindowLogic::MainWindowLogic(MainWindowView& view, MainWindowServices services)
    : view_(view),
      services_(std::move(services)),
      ownConfigPrompts_(services_.configPrompts ? nullptr
                                                : std::make_unique<StandardConfigPrompts>(view)),
      ownMainPrompts_(services_.mainPrompts ? nullptr
                                            : std::make_unique<StandardMainPrompts>(view)),
      configPrompts_(services_.configPrompts ? *services_.configPrompts : *ownConfigPrompts_),
      mainPrompts_(services_.mainPrompts ? *services_.mainPrompts : *ownMainPrompts_) {}

MainWindowLogic::~MainWindowLogic() {
    xlApp_.reset();
    asOfConn_.reset();
    history_.reset();
    appConfig_.reset();
}

bool MainWindowLogic::load() {
    try {
        xlApp_ = services_.makeSpreadsheetApp ? services_.makeSpreadsheetApp() : DispatchRef{};
        if (!xlApp_) throw kCannotCreateObject.error();
    } catch (...) {
        // Without a spreadsheet application there is no export for this run;
        // nothing is said about it.
        xlApp_.reset();
        view_.setEnabled(MainControl::mnuExcel, false);
        view_.setEnabled(MainControl::cmdExportToExcel, false);
    }
    if (!services_.reviewWriter) view_.setEnabled(MainControl::mnuAccessReview, false);

    try {
        appConfig_ = std::make_unique<config>(configPrompts_, services_.makeConnection);
        appConfig_->load();
        ProgressWindow progress(view_);
        view_.doEvents();
        loadUsers();
        updateHistoryMenu();
        showLive();
    } catch (const RaisedError& e) {
        if (e.number() == kErrUserExit) {
            view_.unload();
            return false;
        }
        throw;
    }
    return true;
}

void MainWindowLogic::Form_Resize(float outerWidthTwips, float outerHeightTwips) {
    // The banner's strip is not the design's: the rule runs on what is left
    // below it, and a window it springs back keeps the strip.
    const float banner = bannerShown_ ? kAsOfBannerTwips : 0.0f;
    MainWindowLayout layout = layoutMainWindow(outerWidthTwips, outerHeightTwips - banner);
    if (layout.windowResized) layout.windowHeight += banner;
    view_.applyLayout(layout);
}

void MainWindowLogic::armFilterTimer(int milliseconds) {
    if (ended_) return;
    view_.stopFilterTimer();
    filterTimerPending_ = true;
    view_.startFilterTimer(milliseconds);
}

void MainWindowLogic::userTypeBox_Click() {
    handle([this] { armFilterTimer(kTypeBoxDelayMs); });
}

void MainWindowLogic::txtUsernameFilter_Change() {
    handle([this] { armFilterTimer(kNameBoxDelayMs); });
}

void MainWindowLogic::filterTimer_Timer() {
    handle([this] {
        // A tick already queued when the timer was stopped or armed again
        // is not the tick of the pending timer.
        if (!filterTimerPending_) return;
        view_.stopFilterTimer();
        filterTimerPending_ = false;
        loadUsers();
    });
}

void MainWindowLogic::showUserEntries() {
    std::vector<std::string> texts;
    texts.reserve(entries_.size());
    for (const UserListItem& e : entries_) texts.push_back(e.text);
    view_.setUserEntries(texts);
}

void MainWindowLogic::loadUsers() {
    try {
        {
            Hourglass hourglass(view_);
            UserTypeBoxes boxes;
            boxes.network = view_.isTicked(MainControl::chkNetwork);
            boxes.remote = view_.isTicked(MainControl::chkRemote);
            boxes.concurrent = view_.isTicked(MainControl::chkConcurrent);
            boxes.templ = view_.isTicked(MainControl::chkTemplate);
            boxes.webViewer = view_.isTicked(MainControl::chkWebViewer);
            boxes.webOnly = view_.isTicked(MainControl::chkWebOnly);
            boxes.retired = view_.isTicked(MainControl::chkRetired);
            const std::string filter = view_.text(MainControl::txtUsernameFilter);
            Connection& db = conn();
            auto rs = readUserList(db, boxes, filter);

            // The old entries stay on screen until the query has answered.
            std::vector<UserListItem> entries;
            entries.push_back({kEverybody, std::nullopt});
            while (!rs->atEOF()) {
                const FieldValue& last = rs->Fields("lastname");
                const FieldValue& first = rs->Fields("firstname");
                entries.push_back(
                    {userListEntry(last, first, rs->Fields("groupCount")), rowNames(last, first)});
                rs->MoveNext();
            }
            entries_ = std::move(entries);
            showUserEntries();
        }
        loadGroups(NameParts{});
    } catch (const RaisedError& e) {
        if (e.number() != kErrQueryTimeout) throw;
        if (mainPrompts_.askRetryWithLongerTimeout()) {
            Connection& db = conn();
            db.setCommandTimeout(doubledCommandTimeout(db.CommandTimeout()));
            loadUsers();
        } else {
            entries_.clear();
            showUserEntries();
        }
    }
}

std::string MainWindowLogic::shownText(const FieldValue& value) const {
    if (const auto* v = std::get_if<DateTime>(&value)) {
        const bool midnight = v->hour == 0 && v->minute == 0 && v->second == 0;
        return view_.localeDateText(*v, !midnight);
    }
    return fieldText(value);
}

std::string MainWindowLogic::dateFieldText(const FieldValue& value) const {
    // A date that arrives as text is shown as a date too.
    if (std::holds_alternative<std::string>(value)) {
        if (auto d = fieldAsDate(value)) return shownText(FieldValue{*d});
    }
    return shownText(value);
}

void MainWindowLogic::loadGroups(const NameParts& name) {
    Hourglass hourglass(view_);
    FamilyBoxes families;
    families.account = view_.isTicked(MainControl::chkAccount);
    families.contact = view_.isTicked(MainControl::chkContact);
    families.opportunity = view_.isTicked(MainControl::chkOpportunity);
    Connection& db = conn();
    auto groups = db.Execute(groupsQuery(name, families));

    // The column settings are the view's; they go first, while the view
    // still shows the cells it was last told of.
    for (int col = 0; col < kGridDataColumns; ++col) view_.setGridColWidth(col, kGroupColumnTwips);
    view_.setGridColWidth(kDateKeyColumn, 0);
    for (int col = 0; col < kGridDataColumns; ++col) view_.setGridColAlignment(col, 0);
    {
        GridRefresh refresh(view_, GridChange::reloaded);
        GridData& grid = flxGroups_;
        grid.Clear();
        grid.setRows(grid.FixedRows());
        grid.setTextMatrix(0, 0, "Family");
        grid.setTextMatrix(0, 1, "Plugin Name");
        grid.setTextMatrix(0, 2, "Plugin Create By");
        grid.setTextMatrix(0, 3, "Plugin Created");

        std::string row;
        while (!groups->atEOF()) {
            const FieldValue& created = groups->Fields("createDate");
            row = shownText(groups->Fields("FAMILY"));
            row += '\t';
            row += shownText(groups->Fields("NAME"));
            row += '\t';
            row += shownText(groups->Fields("createUser"));
            row += '\t';
            row += dateFieldText(created);
            row += '\t';
            row += dateSortKey(created);
            grid.AddItem(row);
            groups->MoveNext();
        }
    }

    auto counts = db.Execute(asOfConn_ ? recordedCountsQuery(name) : countsQuery(name));
    view_.setText(MainControl::lblCountAccount, "Account groups: 0");
    view_.setText(MainControl::lblCountContact, "Contact groups: 0");
    view_.setText(MainControl::lblCountOpportunity, "Opportunity groups: 0");
    while (!counts->atEOF()) {
        const std::string family = shownText(counts->Fields(0));
        const std::string count = shownText(counts->Fields(1));
        if (family == "Account") {
            view_.setText(MainControl::lblCountAccount, "Account groups: " + count);
        } else if (family == "Contact") {
            view_.setText(MainControl::lblCountContact, "Contact groups: " + count);
        } else if (family == "Opportunity") {
            view_.setText(MainControl::lblCountOpportunity, "Opportunity groups: " + count);
        }
        counts->MoveNext();
    }

    view_.setText(MainControl::fraResults, "Results for: " + lookupUserCode(name));
}

std::string MainWindowLogic::lookupUserCode(const NameParts& name) {
    if (name.last.empty() && name.first.empty()) return kEverybody;
    auto rs = conn().Execute(userCodeQuery(name));
    if (rs->atEOF()) return {};
    // A NULL usercode shows as nothing after "Results for: ".
    return shownText(rs->Fields("usercode"));
}

NameParts MainWindowLogic::currentNames() const {
    const int index = view_.currentUserIndex();
    if (index < 0 || static_cast<size_t>(index) >= entries_.size())
        return chosenNames("", std::nullopt);
    const UserListItem& entry = entries_[static_cast<size_t>(index)];
    return chosenNames(entry.text, entry.names);
}

NameParts MainWindowLogic::shownNames() const {
    // "Everybody" stands for no names at all, whatever its text.
    if (view_.currentUserIndex() == 0) return NameParts{};
    return currentNames();
}

void MainWindowLogic::lstUsers_Click() {
    handle([this] { loadGroups(shownNames()); });
}

void MainWindowLogic::familyBox_Click() {
    handle([this] { loadGroups(currentNames()); });
}

void MainWindowLogic::flxGroups_Click(int mouseRow, int mouseCol) {
    handle([this, mouseRow, mouseCol] {
        const auto request = sort_.headerClick(mouseRow, mouseCol);
        if (!request) return;
        GridRefresh refresh(view_, GridChange::sorted);
        flxGroups_.setRow(0);
        flxGroups_.setRowSel(0);
        flxGroups_.setCol(request->keyColumn);
        flxGroups_.setColSel(request->keyColumn);
        flxGroups_.setSort(request->setting);
    });
}

std::string MainWindowLogic::flxGroups_ToolTip(int row) {
    std::string text;
    handle([this, row, &text] {
        if (!appConfig_) return;
        text = groupRowTooltip(conn(), shownNames(), flxGroups_, row);
    });
    return text;
}

void MainWindowLogic::mnuWhoCanSee_Click(int row) {
    handle([this, row] {
        if (!appConfig_) return;
        std::unique_ptr<WhoCanSee> rows;
        {
            Hourglass hourglass(view_);
            rows = whoCanSeeRow(conn(), flxGroups_, row);
        }
        if (rows && asOfConn_) rows->setCaptionSuffix(asOfCaptionSuffix(recordings_[shown_]));
        if (rows) view_.showWhoCanSee(std::move(rows));
    });
}

void MainWindowLogic::cmdWhoCanSeeExport_Click(const GridData& cells) {
    exportCells(cells);
}

void MainWindowLogic::mnuConfigure_Click() {
    handle([this] {
        // The reload below takes any pending filter change with it. Left
        // pending, the tick could fall inside the dialog or the question after
        // a failed attempt, and query a connection that is closed.
        view_.stopFilterTimer();
        filterTimerPending_ = false;
        try {
            appConfig_->configure();
            // Other settings may name another database or history: the
            // window comes back to the live one.
            showLive();
            updateHistoryMenu();
            loadUsers();
        } catch (const RaisedError& e) {
            if (e.number() == kErrUserExit) {
                view_.unload();
                return;
            }
            throw;
        }
    });
}

void MainWindowLogic::mnuExcel_Click() {
    exportCells(flxGroups_);
}

void MainWindowLogic::exportCells(const GridData& cells) {
    handle([this, &cells] {
        // Without xlApp the export is disabled; a call that arrives anyway
        // is reported rather than ignored.
        if (!xlApp_) throw kObjectVariableNotSet.error();
        Hourglass hourglass(view_);
        exportToSpreadsheet(xlApp_.get(), GridDataExport(cells));
    });
}

void MainWindowLogic::cmdExportToExcel_Click() {
    mnuExcel_Click();
}

void MainWindowLogic::mnuExit_Click() {
    handle([this] { view_.unload(); });
}

void MainWindowLogic::mnuAccessReview_Click() {
    handle([this] {
        ReviewReportWriter* writer = services_.reviewWriter;
        if (!writer || !appConfig_) return;
        const std::string path = view_.askSavePath(reviewSaveQuestion(writer->defaultFileName()));
        if (path.empty()) return;

        // A filter change still pending would query the connection in the
        // middle of the review: it waits, and runs once the review is over.
        const bool filterWasPending = filterTimerPending_;
        view_.stopFilterTimer();
        filterTimerPending_ = false;

        bool written = false;
        std::string failure;
        bool failed = false;
        {
            ReviewProgressWindow progress(view_, reviewRunning_);
            reviewCancelled_ = false;
            int shown = 0;
            const ReviewProgressStep step = [this, &shown](long done, long total) {
                const int percent = percentOf(done, total);
                if (percent != shown) {
                    shown = percent;
                    view_.setReviewProgress(percent);
                }
                // Cancel is a click in the progress window: it arrives here.
                view_.doEvents();
                return !reviewCancelled_;
            };
            try {
                view_.doEvents();
                const ReviewSubject subject{
                    *appConfig_, conn(),
                    asOfConn_ ? asRecordedText(recordings_, shown_) : std::string()};
                written = !reviewCancelled_ && writer->write(subject, path, step);
            } catch (const RaisedError& e) {
                failed = true;
                failure = e.description();
            } catch (const std::exception& e) {
                failed = true;
                failure = e.what();
            }
        }
        if (filterWasPending) armFilterTimer(kNameBoxDelayMs);
        if (failed) {
            mainPrompts_.reportReviewFailed(path, failure);
        } else if (written && !view_.openInBrowser(path)) {
            mainPrompts_.reportReviewNotOpened(path);
        }
    });
}

void MainWindowLogic::cmdReviewCancel_Click() {
    // Not through `handle`: it is the one event the review listens to.
    if (reviewRunning_) reviewCancelled_ = true;
}

void MainWindowLogic::handle(const std::function<void()>& handler) {
    // After the report the program is on its way out; events still queued
    // for the window run nothing.
    if (ended_) return;
    if (reviewRunning_) return;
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

void MainWindowLogic::endWithRunTimeError(const RaisedError& error) {
    ended_ = true;
    view_.stopFilterTimer();
    filterTimerPending_ = false;
    mainPrompts_.reportRunTimeError(error);
    view_.endProgram();
}

}  // namespace torvane

// What the group grid says about the route of a group: the tooltip of a grid
// row for the chosen entry, and the window "Who can see this group…" with
// every user who sees it. Plain C++ over a connection and the grid's cell
// store; a front end shows the texts and the cells and forwards clicks and
// the filter's text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "grid/grid_data.h"
#include "visibility/queries.h"
#include "visibility/route_text.h"
#include "visibility/routes.h"
#include "mainwindow/sort_state.h"

namespace torvane {

inline constexpr const char* kWhoCanSeeMenuText = "Who can see this group…";

// The group of a data row of the group grid (family and name from columns 0
// and 1); nothing for the header row or a row outside the grid.
std::optional<GroupKey> groupOfRow(const GridData& groups, int row);

// The tooltip of data row `row` of the group grid; empty off the data rows.
std::string groupRowTooltip(Connection& conn, const NameParts& chosen, const GridData& groups,
                            int row);

// Every user who sees one group, as a grid: "Last Name", "First Name",
// "Usercode", "Type", "Route", and a hidden column with the user's id. A user
// with several routes has a row per route.
class WhoCanSee {
  public:
    static constexpr int kCols = 6;

    WhoCanSee();

    // Runs the reverse lookup, everyone's route once per user, and shows
    // every row under the current filter and sort.
    void load(Connection& conn, const GroupKey& group);

    // "Who can see Account/Key Accounts", and the suffix when one was set.
    std::string caption() const;
    // Said after the caption: which recording the rows are as of, for a
    // window opened while the main window shows one.
    void setCaptionSuffix(std::string suffix) { captionSuffix_ = std::move(suffix); }

    // The name filter of the user list: every word (split at blanks) must
    // begin the last or the first name, as LIKE 'word%' compares; "%", "_"
    // and "[" keep their meaning.
    void setNameFilter(std::string_view text);

    // A click on the grid: on the header row, sorts by that column, again
    // the other way round.
    void click(int mouseRow, int mouseCol);

    // Header row and the shown rows; the export takes it as it is.
    const GridData& grid() const { return grid_; }
    // The same cells for a grid widget to show; only this class changes them.
    GridData& grid() { return grid_; }
    long allRows() const { return static_cast<long>(rows_.size()); }
    // Under the grid: "12 of 40 rows".
    std::string countText() const;

  private:
    void show();

    GroupKey group_;
    std::string captionSuffix_;
    std::vector<RouteRow> rows_;
    std::string filter_;
    SortState sort_{-1, -1};
    std::optional<SortRequest> lastSort_;
    GridData grid_;
};

// "Who can see this group…" on data row `row` of the group grid: the window's
// rows, loaded; nothing off the data rows.
std::unique_ptr<WhoCanSee> whoCanSeeRow(Connection& conn, const GridData& groups, int row);

}  // namespace torvane

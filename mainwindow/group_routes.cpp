/*
 * Turns a row of the group grid into a group key, and from that into a tooltip or a list of the
 * users who reach the group. WhoCanSee keeps the loaded rows, the filter and the last sort apart
 * from its grid; load, setNameFilter and click each change one part and then call show, which
 * rebuilds the grid from all of them.
 */
#include "mainwindow/group_routes.h"

namespace torvane {

// Header rows and rows outside the grid give no key. With 1 fixed row and 5 rows in all, rows 1 to
// 4 are valid.
std::optional<GroupKey> groupOfRow(const GridData& groups, int row) {
    if (row < groups.FixedRows() || row >= groups.Rows() || groups.Cols() < 2) return std::nullopt;
    return GroupKey{groups.TextMatrix(row, 0), groups.TextMatrix(row, 1)};
}

std::string groupRowTooltip(Connection& conn, const NameParts& chosen, const GridData& groups,
                            int row) {
    const auto group = groupOfRow(groups, row);
    return group ? routesTooltip(conn, chosen, *group) : std::string();
}

std::unique_ptr<WhoCanSee> whoCanSeeRow(Connection& conn, const GridData& groups, int row) {
    const auto group = groupOfRow(groups, row);
    if (!group) return nullptr;
    auto who = std::make_unique<WhoCanSee>();
    who->load(conn, *group);
    return who;
}

WhoCanSee::WhoCanSee() : grid_(1, kCols, 1) {
    show();
}

void WhoCanSee::load(Connection& conn, const GroupKey& group) {
    RouteSelection s;
    s.group = group;
    std::vector<RouteRow> rows;
    // The rows are gathered in a local list, so a failing query leaves the old group and rows
    // untouched. The name filter and the sort order carry over to the new group.
    forEachRoute(conn, routesQuery(s), [&](const RouteRow& r) { rows.push_back(r); });
    group_ = group;
    rows_ = std::move(rows);
    show();
}

std::string WhoCanSee::caption() const {
    return "Who can see " + group_.family + "/" + group_.name + captionSuffix_;
}

std::string WhoCanSee::countText() const {
    return std::to_string(grid_.Rows() - grid_.FixedRows()) + " of " + std::to_string(allRows()) +
           " rows";
}

void WhoCanSee::setNameFilter(std::string_view text) {
    filter_ = std::string(text);
    show();
}

void WhoCanSee::click(int mouseRow, int mouseCol) {
    const auto request = sort_.headerClick(mouseRow, mouseCol);
    if (!request) return;
    lastSort_ = request;
    show();
}

void WhoCanSee::show() {
    grid_.Clear();
    grid_.setRows(1);
    const char* headers[] = {"Last Name", "First Name", "Usercode", "Type", "Route"};
    for (int c = 0; c < 5; ++c) grid_.setTextMatrix(0, c, headers[c]);
    std::vector<const RouteRow*> shown;
    // The pointers refer into rows_, which must not change until the grid is filled.
    for (const auto& r : rows_)
        if (nameFilterMatches(filter_, r.lastname, r.firstname)) shown.push_back(&r);
    grid_.setRows(static_cast<int>(shown.size()) + 1);
    int row = 0;
    for (const RouteRow* r : shown) {
        ++row;
        grid_.setTextMatrix(row, 0, r->lastname);
        grid_.setTextMatrix(row, 1, r->firstname);
        grid_.setTextMatrix(row, 2, r->usercode);
        grid_.setTextMatrix(row, 3, r->type);
        grid_.setTextMatrix(row, 4, routeText(*r));
        grid_.setTextMatrix(row, 5, r->userid);
    }
    // Filling puts the rows back in the order they were loaded, so the last sort is applied again;
    // otherwise a change of filter would lose it.
    if (lastSort_) {
        grid_.setRow(0);
        grid_.setRowSel(0);
        grid_.setCol(lastSort_->keyColumn);
        grid_.setColSel(lastSort_->keyColumn);
        grid_.setSort(lastSort_->setting);
    }
}

}  // namespace torvane

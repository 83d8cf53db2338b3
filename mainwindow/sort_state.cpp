/*
 * Tracks the clicked column, not the key column, so a repeated click is recognised even where the
 * sort uses another column.
 */
#include "mainwindow/sort_state.h"

namespace torvane {

std::optional<SortRequest> SortState::headerClick(int mouseRow, int mouseCol) {
    if (mouseRow != 0) return std::nullopt;
    // The initial state is column 0, descending, so a first click there sorts ascending too.
    if (mouseCol == sortCol_) {
        sortAscending_ = !sortAscending_;
    } else {
        sortAscending_ = true;
        sortCol_ = static_cast<int16_t>(mouseCol);
    }
    const int key = mouseCol == shownColumn_ ? keyColumn_ : sortCol_;
    return SortRequest{key,
                       sortAscending_ ? kSortStringNoCaseAscending : kSortStringNoCaseDescending};
}

}  // namespace torvane

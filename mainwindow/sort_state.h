// What a click on the group grid's header row does: which column to sort by
// and in which direction, remembered across clicks and across reloads.
#pragma once

#include <cstdint>
#include <optional>

#include "grid/grid_data.h"

namespace torvane {

inline constexpr int kDateColumn = 3;     // "Plugin Created", shown in the user's locale
inline constexpr int kDateKeyColumn = 4;  // hidden, sortable as text

struct SortRequest {
    int keyColumn;  // the column whose text orders the rows
    int setting;    // the grid's kSortStringNoCaseAscending or kSortStringNoCaseDescending
};

class SortState {
  public:
    // A click on `shownColumn` sorts by `keyColumn`, as "Plugin Created" sorts
    // by its hidden date key; -1 for a grid where every column sorts by itself.
    explicit SortState(int shownColumn = kDateColumn, int keyColumn = kDateKeyColumn)
        : shownColumn_(shownColumn), keyColumn_(keyColumn) {}

    // A click at (mouseRow, mouseCol). Clicks below the header row change
    // nothing and give no request. The same column again reverses the
    // direction; another column starts ascending.
    std::optional<SortRequest> headerClick(int mouseRow, int mouseCol);

    int16_t sortCol() const { return sortCol_; }
    bool sortAscending() const { return sortAscending_; }

  private:
    int shownColumn_;
    int keyColumn_;
    int16_t sortCol_ = 0;
    bool sortAscending_ = false;
};

}  // namespace torvane

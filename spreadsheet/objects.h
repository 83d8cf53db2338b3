// The application object and what it hands out: Workbooks, a workbook, a
// worksheet, a range and a cell, with the members an export calls.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/win32.h"
#include "spreadsheet/office.h"

namespace torvane::spreadsheet {

// The application object over the office, with one reference for the
// caller. Consecutive cell writes are sent in blocks of up to `bound` cells
// (1 sends every cell on its own).
IDispatch* createApplication(std::unique_ptr<Office> office, std::size_t bound);

inline constexpr std::size_t kDefaultBound = 16384;

}  // namespace torvane::spreadsheet

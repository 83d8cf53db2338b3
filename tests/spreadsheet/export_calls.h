// The calls an export of a grid makes, in its order: a new workbook, its
// first worksheet, one Cells assignment per cell, columns A to D fitted and
// left-aligned, the application made visible.
#pragma once

#include <string>
#include <vector>

#include "tests/spreadsheet/late_bound.h"

namespace torvane::test {

using Grid = std::vector<std::vector<std::u16string>>;

// The first call that failed, or a success.
inline Outcome exportGrid(IDispatch* application, const Grid& grid) {
    Outcome step = get(application, u"Workbooks");
    if (FAILED(step.status)) return step;
    step = get(step.object().get(), u"Add");
    if (FAILED(step.status)) return step;
    step = get(step.object().get(), u"Worksheets", {Variant::i2(1)});
    if (FAILED(step.status)) return step;
    const Dispatch sheet = step.object();
    for (std::size_t r = 0; r < grid.size(); ++r) {
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            step = put(sheet.get(), u"Cells",
                       {Variant::index(static_cast<long>(r + 1)),
                        Variant::index(static_cast<long>(c + 1))},
                       Variant::text(grid[r][c]));
            if (FAILED(step.status)) return step;
        }
    }
    step = get(sheet.get(), u"Range", {Variant::text(u"A:D")});
    if (FAILED(step.status)) return step;
    step = get(step.object().get(), u"EntireColumn");
    if (FAILED(step.status)) return step;
    const Dispatch columns = step.object();
    step = invoke(columns.get(), u"AutoFit", DISPATCH_METHOD, {});
    if (FAILED(step.status)) return step;
    step = put(columns.get(), u"HorizontalAlignment", {}, Variant::i2(2));
    if (FAILED(step.status)) return step;
    return put(application, u"Visible", {}, Variant::flag(true));
}

}  // namespace torvane::test

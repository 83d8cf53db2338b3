// A grid of texts handed to the program's own export, and the error a call
// through the program's calls by name raised.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/raised_error.h"
#include "text/unicode.h"
#include "spreadsheet/late_binding.h"
#include "spreadsheet/spreadsheet_export.h"

namespace torvane::test {

using Grid = std::vector<std::vector<std::u16string>>;

inline std::string narrow(std::u16string_view text) {
    return text::utf16ToUtf8(text);
}

// The rows as the export reads them: the given columns, then the hidden key
// column that the export leaves out.
class TextGrid final : public ExportGrid {
  public:
    explicit TextGrid(const Grid& rows) : rows_(rows) {}
    int Rows() const override { return static_cast<int>(rows_.size()); }
    int Cols() const override {
        return rows_.empty() ? 0 : static_cast<int>(rows_.front().size()) + 1;
    }
    std::string TextMatrix(int row, int col) const override {
        const auto& cells = rows_.at(static_cast<std::size_t>(row));
        return static_cast<std::size_t>(col) < cells.size()
                   ? text::utf16ToUtf8(cells[static_cast<std::size_t>(col)])
                   : std::string("key");
    }

  private:
    const Grid& rows_;
};

// The error the work raised; none when it ran through.
template <class Work>
std::optional<RaisedError> raised(Work&& work) {
    try {
        work();
    } catch (const RaisedError& error) {
        return error;
    }
    return std::nullopt;
}

inline std::optional<RaisedError> exportGrid(IDispatch* application, const Grid& grid) {
    return raised([&] { exportToSpreadsheet(application, TextGrid(grid)); });
}

}  // namespace torvane::test

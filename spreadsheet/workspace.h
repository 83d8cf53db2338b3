// What the objects of one application object share: the office, the cell
// writes not yet sent to it, and the documents this application added.
//
// Cell writes reach the office in bulk: consecutive writes to one sheet are
// kept in a block and sent as one write before any other member runs, when
// their sheet is released, when a write does not continue the block, and
// when the block holds `bound` cells. The call that makes a bulk write
// reports its failure; a release cannot, so the next call does.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spreadsheet/cell_block.h"
#include "spreadsheet/office.h"

namespace torvane::spreadsheet {

class Workspace {
  public:
    Workspace(std::unique_ptr<Office> office, std::size_t bound);
    // Sends what is pending, closes the documents this application added
    // and never showed, and lets the office go.
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Before any member other than a cell write: sends pending writes and
    // raises a failure kept from a release.
    void beforeCall();
    void writeCell(Office::Sheet sheet, int row, int column, std::u16string text);
    void sheetReleased(Office::Sheet sheet);

    Office& office() { return *office_; }

    Office::Document addDocument();
    void setVisible(bool visible);
    bool visible() const { return visible_; }

  private:
    void flush();

    std::unique_ptr<Office> office_;
    std::size_t bound_;
    std::optional<Office::Sheet> pendingSheet_;
    CellBlock pending_;
    std::optional<std::string> keptFailure_;
    struct Added {
        Office::Document document;
        bool shown;
    };
    std::vector<Added> documents_;
    bool visible_ = false;
};

}  // namespace torvane::spreadsheet

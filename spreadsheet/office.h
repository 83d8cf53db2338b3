// What the automation objects need of the spreadsheet office, in plain C++:
// documents and sheets are numbers handed out by the office. Every member
// may raise OfficeError, whose text is for the user.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "spreadsheet/cell_block.h"
#include "spreadsheet/sheet_address.h"

namespace torvane::spreadsheet {

class OfficeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Office {
  public:
    using Document = int;
    using Sheet = int;

    virtual ~Office() = default;

    // A new, empty, unsaved spreadsheet document, not yet shown.
    virtual Document addDocument() = 0;
    // The document's sheet at index (from 0).
    virtual Sheet sheet(Document document, int index) = 0;
    // The texts into their cells, each kept as the very text given.
    virtual void writeTexts(Sheet sheet, const TextRectangle& texts) = 0;
    virtual std::u16string text(Sheet sheet, int row, int column) = 0;
    // Widths of the columns fitted to their contents.
    virtual void fitColumns(Sheet sheet, int firstColumn, int lastColumn) = 0;
    virtual void align(Sheet sheet, const CellSpan& cells, HorizontalAlignment alignment) = 0;
    // Shows (or hides) the documents' windows; the last one shown comes to
    // the front. Documents the user has closed meanwhile are passed over.
    virtual void show(const std::vector<Document>& documents, bool visible) = 0;
    // Closes a document without saving; one already closed is no error.
    virtual void close(Document document) = 0;
};

}  // namespace torvane::spreadsheet

/*
 * Gathers cell writes into one block for one sheet, hands them to the office as rectangles, and
 * remembers which added documents were ever shown. writeCell fills the block, and flush empties it
 * on a change of sheet, a refused cell, a full block, a release, beforeCall or destruction.
 * pendingSheet_ must be set whenever the block holds cells, because flush dereferences it.
 */
#include "spreadsheet/workspace.h"

#include <utility>

namespace torvane::spreadsheet {

// A bound of 0 becomes 1, which sends each cell as soon as it is added.
Workspace::Workspace(std::unique_ptr<Office> office, std::size_t bound)
    : office_(std::move(office)), bound_(bound == 0 ? 1 : bound) {}

Workspace::~Workspace() {
    try {
        flush();
    } catch (const OfficeError&) {
        // Nobody is left to tell; what was sent before stays in the sheet.
    }
    for (const Added& added : documents_) {
        if (added.shown) continue;
        try {
            office_->close(added.document);
        } catch (const OfficeError&) {
            // An office that is gone took its hidden documents with it.
        }
    }
}

void Workspace::flush() {
    if (pending_.empty()) return;
    const Office::Sheet sheet = *pendingSheet_;
    const std::vector<TextRectangle> rectangles = pending_.rectangles();
    // Emptied before the first send, so a write that throws is not sent again by the next flush.
    pending_.clear();
    pendingSheet_.reset();
    for (const TextRectangle& rectangle : rectangles) office_->writeTexts(sheet, rectangle);
}

void Workspace::beforeCall() {
    if (keptFailure_) {
        const std::string failure = std::move(*keptFailure_);
        // Cleared before the throw, so a kept failure is raised once.
        keptFailure_.reset();
        throw OfficeError(failure);
    }
    flush();
}

void Workspace::writeCell(Office::Sheet sheet, int row, int column, std::u16string text) {
    if (keptFailure_) beforeCall();
    if (pendingSheet_ && *pendingSheet_ != sheet) flush();
    if (pending_.empty() || !pending_.add(row, column, std::move(text))) {
        flush();
        // Refused texts are left as they were, so this one is still whole.
        pending_.add(row, column, std::move(text));
        pendingSheet_ = sheet;
    }
    if (pending_.size() >= bound_) flush();
}

void Workspace::sheetReleased(Office::Sheet sheet) {
    if (!pendingSheet_ || *pendingSheet_ != sheet) return;
    try {
        flush();
    } catch (const OfficeError& failure) {
        keptFailure_ = failure.what();
    }
}

Office::Document Workspace::addDocument() {
    const Office::Document document = office_->addDocument();
    documents_.push_back({document, false});
    if (visible_) {
        office_->show({document}, true);
        documents_.back().shown = true;
    }
    return document;
}

void Workspace::setVisible(bool visible) {
    std::vector<Office::Document> all;
    for (const Added& added : documents_) all.push_back(added.document);
    office_->show(all, visible);
    // Hiding leaves shown set, so the destructor does not close a document that was once on
    // screen.
    if (visible)
        for (Added& added : documents_) added.shown = true;
    visible_ = visible;
}

}  // namespace torvane::spreadsheet

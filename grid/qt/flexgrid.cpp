/*
 * Shows a GridData cell store in a table view, through a model that keeps its own count of the
 * rows the view has been told of. Texts, row counts and sorting go to the store, and the model
 * then reports an insert, a removal, a reset, a reorder or changed cells. Appended rows wait for
 * one queued flush, so operations that need the two row counts to agree flush first. Store rows
 * include the header row and view rows don't, so positions shift by headerRows() between them.
 * Mouse and current-cell events run the other way, into the remembered click position and the
 * store's selection.
 */
#include "grid/qt/flexgrid.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "database/raised_error.h"

namespace torvane {

namespace {

// A double, so that dividing keeps the fraction for rounding: 100 twips are 6.67 pixels and become
// 7, where integer division would give 6.
constexpr double kTwipsPerPixel = 15.0;
constexpr int kDefaultColumnPixels = 64;
// Both the default for a column and the first value past the nine that toQtAlignment looks up in
// its tables.
constexpr int kAlignGeneral = 9;

// The view borrows the bytes and must not outlive them. A temporary from toUtf8() lasts to the end
// of the full call expression, which is long enough for a call that takes the view as its
// argument.
std::string_view utf8View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The value is three times the horizontal place plus the vertical one: 5 gives 5 / 3 = 1 (centre)
// and 5 % 3 = 2 (bottom). General and values outside the tables become left centre.
Qt::Alignment toQtAlignment(int alignment) {
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    if (alignment < 0 || alignment >= kAlignGeneral) return Qt::AlignLeft | Qt::AlignVCenter;
    return horizontal[alignment / 3] | vertical[alignment % 3];
}

// Runs its action when it goes out of scope, also when an exception passes.
class Finally {
  public:
    explicit Finally(std::function<void()> action) : action_(std::move(action)) {}
    // A copy would run the action a second time.
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    // The action must be set and must not throw: a destructor is noexcept by default, so an
    // exception leaving it would end the program.
    ~Finally() { action_(); }

  private:
    std::function<void()> action_;
};

}  // namespace

// The view's window on the cell store. Row 0 of the store is the view's
// column header when there is a fixed row, so view row r is store row
// r + headerRows(). Rows appended to the store are announced to the view
// in batches: until then the view simply sees fewer rows.
class FlexGridModel : public QAbstractTableModel {
  public:
    FlexGridModel(const GridData& data, QObject* parent)
        : QAbstractTableModel(parent), data_(data), alignment_(data.Cols(), kAlignGeneral) {
        // Rows already in the store count as announced, since no view is attached yet.
        announcedRows_ = storeRowsInView();
    }

    // At most one row becomes the header, however many are fixed. With 2 fixed rows of 10, the
    // view has 9 rows and its row 0 is store row 1.
    int headerRows() const { return data_.FixedRows() > 0 ? 1 : 0; }
    int storeRowsInView() const { return data_.Rows() - headerRows(); }
    int announcedRows() const { return announcedRows_; }

    // Answers the announced count, not the store's: Qt expects the number of rows to change only
    // between the begin and end calls. Cells have no children, hence 0 for a valid parent.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : announcedRows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : data_.Cols();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= announcedRows_ || index.column() >= data_.Cols()) {
            return {};
        }
        const int row = index.row() + headerRows();
        switch (role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole: {
                const std::string& text = data_.TextMatrix(row, index.column());
                if (role == Qt::ToolTipRole && text.empty()) return {};
                return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            }
            case Qt::TextAlignmentRole:
                // Reached by fixed rows after the first, which are drawn among the data cells;
                // they ignore the column's alignment.
                if (row < data_.FixedRows()) {
                    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
                }
                return QVariant::fromValue(toQtAlignment(alignment_[index.column()]));
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Without a header row the answer is empty rather than the base class's section numbers.
        if (orientation != Qt::Horizontal || headerRows() == 0 || section < 0 ||
            section >= data_.Cols()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            const std::string& text = data_.TextMatrix(0, section);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Announces the rows appended since the last call.
    void announceAppendedRows() {
        const int rows = storeRowsInView();
        if (rows <= announcedRows_) return;
        // The last row is inclusive: with 3 rows announced and 5 in the store, rows 3 to 4 are
        // inserted.
        beginInsertRows({}, announcedRows_, rows - 1);
        announcedRows_ = rows;
        endInsertRows();
    }

    // newRowCount must be below announcedRows_, with pending rows flushed beforehand. The store
    // shrinks between the two signals, so the view hears of the removal while the rows still
    // exist: going from 10 to 7 removes rows 7 to 9.
    void removeRowsFromEnd(int newRowCount, const std::function<void()>& change) {
        beginRemoveRows({}, newRowCount, announcedRows_ - 1);
        change();
        announcedRows_ = newRowCount;
        endRemoveRows();
    }

    // A change the cell store refuses raises with the store unchanged; the
    // view is told the change is over either way, or it would stay waiting
    // for the end of a reset or reorder that never comes.
    void resetAround(const std::function<void()>& change) {
        beginResetModel();
        const Finally end([this] {
            // Read after the change has run or raised, so the sizes match the store as it then
            // stands. Remaining columns keep their alignment and added ones get general.
            alignment_.resize(static_cast<std::size_t>(data_.Cols()), kAlignGeneral);
            announcedRows_ = storeRowsInView();
            endResetModel();
        });
        change();
    }

    // The change must keep the number of rows. No persistent index is moved, so the current cell
    // stays at its row number while other texts come to stand under it.
    void reorderAround(const std::function<void()>& change) {
        emit layoutAboutToBeChanged();
        const Finally end([this] { emit layoutChanged(); });
        change();
    }

    void cellChanged(int row, int col) {
        if (row < headerRows()) {
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        const int viewRow = row - headerRows();
        // A row not yet announced needs no signal; the view reads its text once the row is
        // inserted.
        if (viewRow < announcedRows_) {
            const QModelIndex at = index(viewRow, col);
            emit dataChanged(at, at);
        }
    }

    void allCellsChanged() {
        if (data_.Cols() == 0) return;
        emit headerDataChanged(Qt::Horizontal, 0, data_.Cols() - 1);
        if (announcedRows_ > 0) {
            emit dataChanged(index(0, 0), index(announcedRows_ - 1, data_.Cols() - 1));
        }
    }

    // The column isn't checked here or in setAlignment; FlexGrid calls checkCol before either.
    int alignment(int col) const { return alignment_[static_cast<std::size_t>(col)]; }
    void setAlignment(int col, int alignment) {
        alignment_[static_cast<std::size_t>(col)] = alignment;
        if (announcedRows_ > 0) {
            emit dataChanged(index(0, col), index(announcedRows_ - 1, col),
                             {Qt::TextAlignmentRole});
        }
    }

  private:
    // Read-only here: changes reach the store through FlexGrid, often inside a callback run
    // between two model signals.
    const GridData& data_;
    std::vector<int> alignment_;
    // Lags behind storeRowsInView() between AddItem and the next flush.
    int announcedRows_ = 0;
};

FlexGrid::FlexGrid(QWidget* parent) : FlexGrid(std::make_unique<GridData>(), nullptr, parent) {}

FlexGrid::FlexGrid(GridData& store, QWidget* parent) : FlexGrid(nullptr, &store, parent) {}

// Exactly one of own and store is set. The header declares ownData_ before data_, and data_ before
// model_, so each is ready when the next one is initialized from it; reordering those members
// would break this.
FlexGrid::FlexGrid(std::unique_ptr<GridData> own, GridData* store, QWidget* parent)
    : QTableView(parent),
      ownData_(std::move(own)),
      data_(store ? *store : *ownData_),
      model_(new FlexGridModel(data_, this)),
      colWidthTwips_(static_cast<std::size_t>(data_.Cols()), -1) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Normal);
    setFont(font);

    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);  // Tab leaves the grid for the next control
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFocusPolicy(Qt::StrongFocus);

    // Every row has the same height, so the view never measures texts to
    // lay rows out, whatever their number.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // A font height of 12 gives 15 and is raised to 16; a height of 14 gives 17.
    rows->setDefaultSectionSize(std::max(16, QFontMetrics(font).height() + 3));

    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultSectionSize(kDefaultColumnPixels);
    // Lets a column be as narrow as the single pixel applyColumnWidth may ask for; a larger
    // minimum from the style would widen it.
    header->setMinimumSectionSize(1);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events over the header go to the header's own viewport, so the grid's mouse handlers
    // don't see them; eventFilter picks them up.
    header->viewport()->installEventFilter(this);
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::flushPendingRows() {
    // Cleared first, so that the next AddItem queues a flush again. After an early flush the call
    // already queued still arrives, and finds either nothing new or rows added since.
    flushQueued_ = false;
    model_->announceAppendedRows();
}

void FlexGrid::resetAround(const std::function<void()>& change) {
    flushPendingRows();
    model_->resetAround(change);
    // Not reached when the change raises; the store then has its old columns and the widths still
    // fit. Added columns start at the default width.
    colWidthTwips_.resize(static_cast<std::size_t>(data_.Cols()), -1);
    horizontalHeader()->setVisible(model_->headerRows() > 0);
    applyColumnSettings();
}

void FlexGrid::storeChanged() {
    // Rows the store gained or lost since the last batch are part of the
    // reset; none is announced on its own.
    flushQueued_ = false;
    // The owner has already changed the store, so the change is empty; the work is the resizing
    // and recounting done as the reset ends.
    model_->resetAround([] {});
    colWidthTwips_.resize(static_cast<std::size_t>(data_.Cols()), -1);
    horizontalHeader()->setVisible(model_->headerRows() > 0);
    applyColumnSettings();
}

void FlexGrid::storeReordered() {
    model_->reorderAround([] {});
}

void FlexGrid::Clear() {
    // Brings pending rows in first, so that the change signals cover them too. Those signals
    // report changed cells, not counts, so the store must keep its numbers of rows and columns
    // here.
    flushPendingRows();
    data_.Clear();
    model_->allCellsChanged();
}

void FlexGrid::setFixedRows(int fixedRows) {
    // Gaining or losing the header row shifts every view row by one, which a plain insert or
    // removal at the end could not express.
    resetAround([&] { data_.setFixedRows(fixedRows); });
}

void FlexGrid::setRows(int rows) {
    // Handed over before the flush, so the store's own error comes out with the view untouched.
    if (rows < 0) {
        data_.setRows(rows);  // raises
        return;
    }
    flushPendingRows();
    const int headerRowsBefore = model_->headerRows();
    // Works out the header before the change, taking the fixed rows as capped by the new count:
    // with 1 fixed row, setRows(0) gives min(1, 0) = 0, the header goes, and a reset is needed.
    const int headerRowsAfter = (std::min(data_.FixedRows(), rows) > 0) ? 1 : 0;
    if (headerRowsAfter != headerRowsBefore) {
        resetAround([&] { data_.setRows(rows); });
        return;
    }
    const int viewRows = rows - headerRowsAfter;
    // With 10 rows, one of them the header, setRows(4) leaves 3 view rows of 9 and removes 3 to 8;
    // setRows(12) announces rows 9 and 10. Growth can reach the store before the signals, because
    // the view counts announced rows alone.
    if (viewRows < model_->announcedRows()) {
        model_->removeRowsFromEnd(viewRows, [&] { data_.setRows(rows); });
    } else {
        data_.setRows(rows);
        model_->announceAppendedRows();
    }
}

void FlexGrid::setCols(int cols) {
    // Spares a reset, which would make the view drop its current cell.
    if (cols == data_.Cols()) return;
    resetAround([&] { data_.setCols(cols); });
}

QString FlexGrid::TextMatrix(int row, int col) const {
    const std::string& text = data_.TextMatrix(row, col);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    data_.setTextMatrix(row, col, utf8View(text.toUtf8()));
    model_->cellChanged(row, col);
}

void FlexGrid::AddItem(const QString& text) {
    data_.AddItem(utf8View(text.toUtf8()));
    // One call serves the whole batch: a thousand rows added in one go queue a single flush. As
    // the grid is the call's context object, Qt drops the call if the grid is destroyed first.
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { flushPendingRows(); }, Qt::QueuedConnection);
    }
}

// This and the next three setters change the store's selection alone; the view's current cell
// doesn't follow. The opposite direction is handled in currentChanged.
void FlexGrid::setRow(int row) {
    data_.setRow(row);
}
void FlexGrid::setRowSel(int row) {
    data_.setRowSel(row);
}
void FlexGrid::setCol(int col) {
    data_.setCol(col);
}
void FlexGrid::setColSel(int col) {
    data_.setColSel(col);
}

void FlexGrid::setSort(int mode) {
    // Sorting may move a pending row up among the announced ones, so the view must know the full
    // number of rows before the reorder.
    flushPendingRows();
    // Rows change places, not number: the view keeps its columns, scroll
    // position and selection position.
    model_->reorderAround([&] { data_.setSort(mode); });
}

// Guards the unchecked indexing of the width and alignment vectors, which hold one entry per
// column as of the last reset.
void FlexGrid::checkCol(int col) const {
    if (col < 0 || col >= data_.Cols()) {
        throw kSubscriptOutOfRange.error();
    }
}

void FlexGrid::setColWidth(int col, int twips) {
    checkCol(col);
    if (twips < -1) throw kInvalidPropertyValue.error();
    // Kept in twips, so that ColWidth gives back the number that was set: 100 stays 100, although
    // the column is drawn 7 pixels wide, which would be 105.
    colWidthTwips_[static_cast<std::size_t>(col)] = twips;
    applyColumnWidth(col);
}

int FlexGrid::ColWidth(int col) const {
    checkCol(col);
    const int twips = colWidthTwips_[static_cast<std::size_t>(col)];
    if (twips >= 0) return twips;
    // For a column at the default width the answer is measured from the view: 64 pixels give 960
    // twips.
    return static_cast<int>(columnWidth(col) * kTwipsPerPixel);
}

void FlexGrid::applyColumnWidth(int col) {
    const int twips = colWidthTwips_[static_cast<std::size_t>(col)];
    if (twips == 0) {
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    // A small width must not round away to nothing, since 0 is what hides a column: 5 twips round
    // to 0 pixels and are raised to 1.
    const int pixels = twips < 0
                           ? kDefaultColumnPixels
                           : std::max(1, static_cast<int>(std::lround(twips / kTwipsPerPixel)));
    setColumnWidth(col, pixels);
}

void FlexGrid::applyColumnSettings() {
    for (int c = 0; c < data_.Cols(); ++c) applyColumnWidth(c);
}

void FlexGrid::setColAlignment(int col, int alignment) {
    checkCol(col);
    if (alignment < 0 || alignment > kAlignGeneral) {
        throw kInvalidPropertyValue.error();
    }
    model_->setAlignment(col, alignment);
}

int FlexGrid::ColAlignment(int col) const {
    checkCol(col);
    return model_->alignment(col);
}

void FlexGrid::mouseAt(const QPoint& viewportPos) {
    // Rows added just before the click must be in the view for rowAt to find them.
    flushPendingRows();
    const int viewRow = rowAt(viewportPos.y());
    const int col = columnAt(viewportPos.x());
    if (viewRow < 0 || col < 0) {
        mouseRow_ = mouseCol_ = -1;
    } else {
        mouseRow_ = viewRow + model_->headerRows();
        mouseCol_ = col;
    }
}

void FlexGrid::mousePressEvent(QMouseEvent* event) {
    // Recorded before the base class acts, so that code reacting to the change of current cell
    // already sees this click's position.
    mouseAt(event->position().toPoint());
    pressed_ = event->button() == Qt::LeftButton;
    QTableView::mousePressEvent(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event) {
    // The release replaces the position of the press, so a handler of Click reads where the button
    // came up.
    mouseAt(event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
    // The press must have begun with the left button and the release must fall inside the
    // viewport. Moving to another cell in between still counts as a click; dragging out of the
    // grid does not.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       viewport()->rect().contains(event->position().toPoint());
    // Cleared before the signal, so a handler runs with this press already over.
    pressed_ = false;
    if (click) emit Click();
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event) {
    QHeaderView* header = horizontalHeader();
    if (watched != header->viewport()) return QTableView::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    flushPendingRows();
    const QPoint pos = mouse->position().toPoint();
    const int col = header->logicalIndexAt(pos);
    // Past the last column logicalIndexAt gives -1, and row and column are then both -1; otherwise
    // row 0 is the header's place in the store.
    mouseRow_ = col < 0 ? -1 : 0;
    mouseCol_ = col;
    if (event->type() == QEvent::MouseButtonPress) {
        pressed_ = true;
    } else if (pressed_) {
        pressed_ = false;
        if (header->viewport()->rect().contains(pos)) emit Click();
    }
    // The event is watched, not consumed: the header still handles it.
    return false;
}

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    // Lets keys such as Down or End reach rows that were just added.
    flushPendingRows();
    QTableView::keyPressEvent(event);
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The user moved the current cell (mouse or keyboard): it becomes the
    // grid's current cell and selection, as with any grid.
    if (!current.isValid()) return;
    const int row = current.row() + model_->headerRows();
    // An owner may have shrunk the store without having called storeChanged yet, so the view can
    // name a cell that is gone.
    if (row >= data_.Rows() || current.column() >= data_.Cols()) return;
    // Current cell and selection end are set alike, which narrows the store's selection to this
    // one cell.
    data_.setRow(row);
    data_.setRowSel(row);
    data_.setCol(current.column());
    data_.setColSel(current.column());
}

}  // namespace torvane

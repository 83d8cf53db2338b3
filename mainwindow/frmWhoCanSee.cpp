/*
 * Shows the rows of a WhoCanSee model in a window with a name filter, a sortable grid and an
 * optional export. The model owns the data and the grid contents; the window passes typing and
 * header clicks to it and then tells the grid widget that its store has changed. The export
 * callback gets the same grid, so it sees the filtered and sorted rows.
 */
#include "mainwindow/frmWhoCanSee.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "grid/flexgrid.h"
#include "mainwindow/main_window_logic.h"

namespace torvane {

frmWhoCanSee::frmWhoCanSee(std::unique_ptr<WhoCanSee> model, bool canExport,
                           std::function<void(const GridData&)> exportGrid, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(std::move(model)), exportGrid_(std::move(exportGrid)) {
    // The window deletes itself when closed, so it must be created with new, and a pointer to it
    // is invalid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmWhoCanSee"));
    setWindowTitle(QString::fromStdString(model_->caption()));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(tr("Name &filter:"), this);
    txtNameFilter_ = new QLineEdit(this);
    txtNameFilter_->setObjectName(QStringLiteral("txtNameFilter"));
    label->setBuddy(txtNameFilter_);
    cmdExport_ = new QPushButton(tr("E&xport"), this);
    cmdExport_->setObjectName(QStringLiteral("cmdExport"));
    // Export needs both the caller's permission and a callback that is not empty.
    cmdExport_->setEnabled(canExport && exportGrid_);
    top->addWidget(label);
    top->addWidget(txtNameFilter_, 1);
    top->addWidget(cmdExport_);
    layout->addLayout(top);

    flxUsers_ = new FlexGrid(model_->grid(), this);
    flxUsers_->setObjectName(QStringLiteral("flxUsers"));
    flxUsers_->setAccessibleName(tr("Users who see the group"));
    flxUsers_->storeChanged();
    for (int col = 0; col < 4; ++col) flxUsers_->setColWidth(col, 1600);
    flxUsers_->setColWidth(4, 3600);
    // The user's id is for the rows' identity, not for reading.
    flxUsers_->setColWidth(WhoCanSee::kCols - 1, 0);
    layout->addWidget(flxUsers_, 1);
    lblCount_ = new QLabel(this);
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    layout->addWidget(lblCount_);
    showCount();
    resize(900, 480);

    // As in the user list: the filter applies once typing pauses.
    filterTimer_.setSingleShot(true);
    filterTimer_.setInterval(kNameBoxDelayMs);
    // Each keystroke starts the wait again, so the filter runs once for a burst of typing.
    connect(txtNameFilter_, &QLineEdit::textChanged, this, [this] { filterTimer_.start(); });
    connect(&filterTimer_, &QTimer::timeout, this, [this] { applyFilter(); });
    connect(flxUsers_, &FlexGrid::Click, this, [this] {
        model_->click(flxUsers_->MouseRow(), flxUsers_->MouseCol());
        // A header click changes the order of the rows but not their number, so the count label
        // needs no update.
        flxUsers_->storeReordered();
    });
    connect(cmdExport_, &QPushButton::clicked, this, [this] {
        if (exportGrid_) exportGrid_(model_->grid());
    });
}

frmWhoCanSee::~frmWhoCanSee() = default;

void frmWhoCanSee::applyFilter() {
    model_->setNameFilter(txtNameFilter_->text().toStdString());
    flxUsers_->storeChanged();
    showCount();
}

void frmWhoCanSee::showCount() {
    lblCount_->setText(tr("%1 of %2 rows")
                           .arg(model_->grid().Rows() - 1)
                           .arg(static_cast<qlonglong>(model_->allRows())));
}

}  // namespace torvane

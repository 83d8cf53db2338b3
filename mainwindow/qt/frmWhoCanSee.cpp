/*
 * Shows the rows of a WhoCanSee model in a window of its own, with a name box, a grid, a count and
 * an export button. Typing restarts a timer, and when it runs out the text goes to the model as
 * its filter. The grid is built on the model's own cells, so it has to be told after the model
 * changes: storeChanged after filtering, storeReordered after a click. The window owns the model
 * and deletes itself when closed, so it must be created with new.
 */
#include "mainwindow/qt/frmWhoCanSee.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "grid/qt/flexgrid.h"
#include "mainwindow/main_window_logic.h"
#include "mainwindow/who_can_see_design.h"

namespace torvane {

frmWhoCanSee::frmWhoCanSee(std::unique_ptr<WhoCanSee> model, bool canExport,
                           std::function<void(const GridData&)> exportGrid, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(std::move(model)), exportGrid_(std::move(exportGrid)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QString::fromUtf8(kWhoCanSeeForm.name));
    // The model must not be null: it is read here and throughout the window's life.
    setWindowTitle(QString::fromStdString(model_->caption()));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    using C = WhoCanSeeControl;
    const auto name = [](C c) { return QString::fromUtf8(designOf(kWhoCanSeeDesign, c).name); };
    const auto caption = [](C c) {
        return QString::fromUtf8(designOf(kWhoCanSeeDesign, c).caption);
    };
    auto* label = new QLabel(caption(C::lblNameFilter), this);
    label->setObjectName(name(C::lblNameFilter));
    txtNameFilter_ = new QLineEdit(this);
    txtNameFilter_->setObjectName(name(C::txtNameFilter));
    label->setBuddy(txtNameFilter_);
    cmdExport_ = new QPushButton(caption(C::cmdExport), this);
    cmdExport_->setObjectName(name(C::cmdExport));
    // Tests the member, as the parameter has been moved from. Without a callback the button stays
    // disabled even when canExport is true.
    cmdExport_->setEnabled(canExport && exportGrid_);
    top->addWidget(label);
    top->addWidget(txtNameFilter_, 1);
    top->addWidget(cmdExport_);
    layout->addLayout(top);

    flxUsers_ = new FlexGrid(model_->grid(), this);
    flxUsers_->setObjectName(name(C::flxUsers));
    flxUsers_->setAccessibleName(caption(C::flxUsers));
    flxUsers_->storeChanged();
    // kWhoCanSeeColumnTwips needs an entry for each of the kCols columns.
    for (int col = 0; col < WhoCanSee::kCols; ++col)
        flxUsers_->setColWidth(col,
                               static_cast<int>(kWhoCanSeeColumnTwips[static_cast<size_t>(col)]));
    layout->addWidget(flxUsers_, 1);
    lblCount_ = new QLabel(this);
    lblCount_->setObjectName(name(C::lblCount));
    layout->addWidget(lblCount_);
    showCount();
    // 15 twips to a pixel at 96 dots per inch.
    resize(static_cast<int>(kWhoCanSeeForm.clientWidth / 15),
           static_cast<int>(kWhoCanSeeForm.clientHeight / 15));

    // As in the user list: the filter applies once typing pauses.
    filterTimer_.setSingleShot(true);
    filterTimer_.setInterval(kNameBoxDelayMs);
    // start() on a running timer begins the wait anew, so the delay counts from the last change of
    // the text.
    connect(txtNameFilter_, &QLineEdit::textChanged, this, [this] { filterTimer_.start(); });
    connect(&filterTimer_, &QTimer::timeout, this, [this] { applyFilter(); });
    // A click can change the order of the rows but not their number, so the count is not
    // refreshed.
    connect(flxUsers_, &FlexGrid::Click, this, [this] {
        model_->click(flxUsers_->MouseRow(), flxUsers_->MouseCol());
        flxUsers_->storeReordered();
    });
    connect(cmdExport_, &QPushButton::clicked, this, [this] {
        // Passes the model's cells as they are at that moment, with the filter and order then in
        // force.
        if (exportGrid_) exportGrid_(model_->grid());
    });

    // The Tab key goes as the design says (the Windows window takes the same
    // order), not in the order the widgets were made.
    const auto widgetOf = [this](C c) -> QWidget* {
        switch (c) {
            case C::txtNameFilter:
                return txtNameFilter_;
            case C::cmdExport:
                return cmdExport_;
            case C::flxUsers:
                return flxUsers_;
            // The labels take no focus and have no case. A new tab stop in the design needs one
            // here.
            default:
                return nullptr;
        }
    };
    const std::vector<C> order = tabOrder(kWhoCanSeeDesign);
    for (size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(widgetOf(order[i]), widgetOf(order[i + 1]));
}

frmWhoCanSee::~frmWhoCanSee() = default;

void frmWhoCanSee::applyFilter() {
    // The model comes first, since the grid and the count both read from it.
    model_->setNameFilter(txtNameFilter_->text().toStdString());
    flxUsers_->storeChanged();
    showCount();
}

void frmWhoCanSee::showCount() {
    lblCount_->setText(QString::fromStdString(model_->countText()));
}

}  // namespace torvane

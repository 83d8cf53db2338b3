// The user list box: one entry chosen at a time, and the chosen entry stays
// selected. Qt's single selection lets Ctrl+click (or Ctrl+Space) deselect the
// selected entry while it stays current; the family boxes would then reload a
// user who no longer looks chosen.
#pragma once

#include <QListWidget>

namespace torvane {

class UserListBox : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        const auto command = QListWidget::selectionCommand(index, event);
        if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
            return QItemSelectionModel::NoUpdate;
        return command;
    }
};

}  // namespace torvane

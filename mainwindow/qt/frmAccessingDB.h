// The panel that says the database is being read while the user list is
// first loaded, built from the shared design and placed over the middle of
// the main window: a child of it, not a window of its own. It has no
// handlers of its own.
#pragma once

#include <QFrame>

namespace torvane {

class frmAccessingDB : public QFrame {
    Q_OBJECT
  public:
    explicit frmAccessingDB(QWidget* over);
};

}  // namespace torvane

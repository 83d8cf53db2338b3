// The small window that says the database is being read while the user list
// is first loaded, built from the shared design. It has no handlers of its own.
#pragma once

#include <QWidget>

namespace torvane {

class frmAccessingDB : public QWidget {
    Q_OBJECT
  public:
    explicit frmAccessingDB(QWidget* parent = nullptr);
};

}  // namespace torvane

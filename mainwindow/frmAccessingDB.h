// The small window that says the database is being read while the user list
// is first loaded. It has no handlers of its own.
#pragma once

#include <QWidget>

class QLabel;

namespace torvane {

class frmAccessingDB : public QWidget {
    Q_OBJECT
  public:
    explicit frmAccessingDB(QWidget* parent = nullptr);

  private:
    QLabel* Label1;
    QLabel* Label2;
};

}  // namespace torvane

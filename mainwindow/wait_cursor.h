// The hourglass over a window while a query runs. The pointer comes back on
// every way out of the scope, an error passing through included.
#pragma once

#include <QWidget>

namespace torvane {

class WaitCursor {
  public:
    explicit WaitCursor(QWidget* window) : window_(window) { window_->setCursor(Qt::WaitCursor); }
    ~WaitCursor() { window_->unsetCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    QWidget* window_;
};

}  // namespace torvane

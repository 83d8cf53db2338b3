// Drives modal windows from inside their own event loops: each time a new
// modal window is active, the next scripted step runs on it.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace torvane::testing {

class ModalScript {
  public:
    using Step = std::function<void(QWidget*)>;

    ModalScript() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    void then(Step step) { steps_.push_back(std::move(step)); }
    bool done() const { return steps_.empty(); }
    int handled() const { return handled_; }
    // A modal window that appeared with no step left for it.
    int unexpected() const { return unexpected_; }

  private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_.data() || !modal->isVisible()) return;
        last_ = modal;
        if (steps_.empty()) {
            ++unexpected_;
            modal->close();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        ++handled_;
        step(modal);
    }

    QTimer timer_;
    QPointer<QWidget> last_;
    std::deque<Step> steps_;
    int handled_ = 0;
    int unexpected_ = 0;
};

}  // namespace torvane::testing

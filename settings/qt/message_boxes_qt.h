// The program's message boxes as Qt shows them.
#pragma once

#include <QPointer>
#include <QWidget>

#include "settings/message_boxes.h"

namespace torvane {

class QtMessageBoxes : public MessageBoxes {
  public:
    explicit QtMessageBoxes(QWidget* parent) : parent_(parent) {}
    MessageAnswer showMessage(const Message& message) override;

  private:
    QPointer<QWidget> parent_;
};

}  // namespace torvane

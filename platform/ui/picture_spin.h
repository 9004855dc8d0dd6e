// The spin widget of the runtime's windows.
#pragma once

#include <functional>

#include <QAbstractSpinBox>
#include <QLineEdit>

namespace runtime {

// An entry with up and down arrows; the window does the stepping (numbers, dates, and texts
// that hold a number, such as a year).
class PictureSpin : public QAbstractSpinBox {
 public:
  using QAbstractSpinBox::QAbstractSpinBox;
  std::function<void(int)> stepped;
  QLineEdit* edit() const { return lineEdit(); }
  void stepBy(int steps) override {
    if (stepped) stepped(steps);
  }

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

}  // namespace runtime

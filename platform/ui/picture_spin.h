// The spin widget of the runtime's windows, and the check of what is typed into an entry.
#pragma once

#include <functional>

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QValidator>

namespace runtime {

// Checks an entry's text keystroke by keystroke: `check` may change the text (letters made
// capitals) and answers false when the keystroke is refused (the line edit then undoes it and
// reports inputRejected). Nothing is ever "intermediate": whether a whole entry is a value is
// decided when the typing is taken.
class TypingCheck : public QValidator {
 public:
  TypingCheck(std::function<bool(QString&)> check, QObject* parent)
      : QValidator(parent), check_(std::move(check)) {}
  State validate(QString& input, int&) const override {
    return check_(input) ? Acceptable : Invalid;
  }

 private:
  std::function<bool(QString&)> check_;
};

// An entry with up and down arrows; the window does the stepping (numbers, dates, and texts
// that hold a number, such as a year).
class PictureSpin : public QAbstractSpinBox {
 public:
  using QAbstractSpinBox::QAbstractSpinBox;
  std::function<void(int)> stepped;
  std::function<bool(QString&)> typing;  // as TypingCheck
  QLineEdit* edit() const { return lineEdit(); }
  void stepBy(int steps) override {
    if (stepped) stepped(steps);
  }
  QValidator::State validate(QString& input, int&) const override {
    return !typing || typing(input) ? QValidator::Acceptable : QValidator::Invalid;
  }

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

}  // namespace runtime

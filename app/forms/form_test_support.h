// What the tests of the forms and list windows share: the frame's test fixture (a scratch data
// folder, the window list and the message boxes reset), and typing into a window's fields and
// pressing its buttons as a person does.
#pragma once

#include <string>

#include <QLineEdit>
#include <QTest>

#include "app/shell/frame/frame_test_support.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/window.h"

namespace app::testing {

// The one open window with that title, or null.
inline runtime::Window* Titled(const std::string& title) {
  auto found = WindowsTitled(title);
  return found.size() == 1 ? found.front() : nullptr;
}

inline QLineEdit* EditOf(runtime::Window* w, int control) {
  QWidget* widget = w->controlWidget(control);
  auto* e = qobject_cast<QLineEdit*>(widget);
  return e ? e : widget->findChild<QLineEdit*>();
}

// Types `text` over the field's contents and leaves it with Tab.
inline void TypeInto(runtime::Window* w, int control, const QString& text) {
  QLineEdit* e = EditOf(w, control);
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClicks(e, text);
  QTest::keyClick(e, Qt::Key_Tab);
  Settle(10);
}

inline void Click(runtime::Window* w, int control) {
  QTest::mouseClick(w->controlWidget(control), Qt::LeftButton);
  Settle(10);
}

// The captions of the message boxes shown so far.
inline std::vector<std::string> Captions(const runtime::Responder& r) {
  std::vector<std::string> out;
  for (const auto& m : r.messages) out.push_back(m.caption);
  return out;
}

}  // namespace app::testing

// What the tests of the forms and list windows share: the frame's test fixture (a scratch data
// folder, the window list and the message boxes reset), and typing into a window's fields and
// pressing its buttons as a person does.
#pragma once

#include <cstdlib>
#include <string>

#include <QDir>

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

// A list's rows as shown (first column, trailing blanks removed), and its highlighted row.
inline std::vector<std::string> Rows(runtime::Window* w, int list) {
  std::vector<std::string> out;
  for (int r = 1; r <= w->rowCount(list); ++r)
    out.push_back(runtime::clip(w->cellText(list, r, 0)));
  return out;
}
inline std::string Highlighted(runtime::Window* w, int list) {
  const int s = w->selection(list);
  return s ? runtime::clip(w->cellText(list, s, 0)) : std::string();
}

// With PLATEBOX_SHOTS set to a folder, each step leaves a picture of the window there.
inline void Shot(runtime::Window* w, const char* name) {
  const char* dir = std::getenv("PLATEBOX_SHOTS");
  if (!dir || !*dir || !w) return;
  Settle(5);
  w->widget()->grab().save(QDir(dir).filePath(QString(name) + ".png"));
}

// The captions of the message boxes shown so far.
inline std::vector<std::string> Captions(const runtime::Responder& r) {
  std::vector<std::string> out;
  for (const auto& m : r.messages) out.push_back(m.caption);
  return out;
}

}  // namespace app::testing

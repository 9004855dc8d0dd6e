// Helpers of the window tests: run the event loop until something holds, and find a
// procedure's window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMdiSubWindow>
#include <QTest>

#include "platform/ui/procedure.h"
#include "platform/ui/window.h"

namespace runtime::testing {

// Lets the event loop run until `done` holds (false after `ms` milliseconds).
inline bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(1);
  }
  return true;
}

// Lets the queued events run.
inline void Settle(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    QTest::qWait(1);
  }
}

// Every title a window takes while the watch lives, in order (a window opened and closed within
// one turn of the event loop too): top-level windows and the frame's MDI windows.
class TitleWatch : public QObject {
 public:
  TitleWatch() { QApplication::instance()->installEventFilter(this); }
  ~TitleWatch() override { QApplication::instance()->removeEventFilter(this); }
  std::vector<std::string> titles;
  // Called as a window takes a title (a test presses a button of a window that may close within
  // the same turn).
  std::function<void(QWidget*, const std::string&)> onTitle;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::WindowTitleChange) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !(w->isWindow() || qobject_cast<QMdiSubWindow*>(w))) return false;
    std::string title = w->windowTitle().toStdString();
    if (!title.empty() && (titles.empty() || titles.back() != title)) titles.push_back(title);
    if (onTitle) onTitle(w, title);
    return false;
  }
};

}  // namespace runtime::testing

// Helpers of the window tests: run the event loop until something holds, and find a
// procedure's window.
#pragma once
#include <functional>

#include <QApplication>
#include <QElapsedTimer>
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

}  // namespace runtime::testing

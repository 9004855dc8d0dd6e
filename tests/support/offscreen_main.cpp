// The one main of the window and report tests: one QApplication on the offscreen platform
// (unless the environment names another), then every test. A test program that needs more of
// the program around its windows (the frame's runtime services) adds it with
// OffscreenTestSetUp, run once the application object exists.
#include "tests/support/offscreen_main.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

std::vector<std::function<void()>>& OffscreenTestSetUp() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Plateboard"));
  for (const auto& step : OffscreenTestSetUp()) step();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The frame's tests run offscreen in one QApplication, as the program does: the runtime's
// services installed, and the program ending only when its procedures have.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "app/shell/startup.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Plateboard"));
  QApplication::setQuitOnLastWindowClosed(false);
  app::installRuntimeServices();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

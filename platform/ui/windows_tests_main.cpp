// The window tests run offscreen in one QApplication.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Plateboard"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

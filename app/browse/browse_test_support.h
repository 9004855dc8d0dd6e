// What the browse tests share: a scratch data folder as the current directory with the globals
// initialised and message boxes answered, a list window started and driven through the keys and
// clicks a person uses, and its page read back as shown.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>
#include <QTreeView>

#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/ui/list_control.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "tests/support/files.h"

namespace app::browse::testing {

using runtime::testing::RunUntil;
using runtime::testing::Settle;

class ListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.file(""));
    initialiseGlobals();
    runtime::SetResponder(&responder);
  }
  void TearDown() override {
    for (runtime::Window* w : runtime::OpenWindows()) w->close();
    RunUntil([] { return runtime::StartedProcedures() == 0; });
    runtime::SetResponder(nullptr);
    resetDataFiles();
    std::filesystem::current_path(previous_);
  }

  // Starts the window's procedure and waits for its first page.
  void startWindow(runtime::ProcedureFunction procedure) {
    thread = runtime::Start(std::move(procedure));
    ASSERT_TRUE(RunUntil([&] { return window() != nullptr; }));
    Settle(20);
  }
  runtime::Window* window() const { return runtime::TopWindow(thread); }
  runtime::ListControl* list(int control = 1) const {
    return static_cast<runtime::ListControl*>(window()->controlWidget(control));
  }
  // A key pressed on the list, and the events it causes handled.
  void key(int k, Qt::KeyboardModifiers mods = {}, int control = 1) {
    QTest::keyClick(list(control)->view(), Qt::Key(k), mods);
    Settle(12);
  }
  void typed(const char* text, int control = 1) {
    QTest::keyClicks(list(control)->view(), text);
    Settle(12);
  }
  void press(int button) {
    QTest::mouseClick(window()->controlWidget(button), Qt::LeftButton);
    Settle(20);
  }
  // The rows as shown, and the highlighted one.
  std::vector<std::string> rows(int control = 1) const {
    std::vector<std::string> out;
    for (int r = 1; r <= window()->rowCount(control); ++r)
      out.push_back(runtime::clip(window()->cellText(control, r, 0)));
    return out;
  }
  std::string highlighted(int control = 1) const {
    int s = window()->selection(control);
    return s ? runtime::clip(window()->cellText(control, s, 0)) : std::string();
  }
  int pageSize(int control = 1) const { return window()->visibleRows(control); }

  runtime::Responder responder;
  int32_t thread = 0;

 private:
  lktest::TempDir dir_;
  std::filesystem::path previous_;
};

}  // namespace app::browse::testing

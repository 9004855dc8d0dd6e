// The keys a person moves and closes windows with: Esc on an open drop list, and the frame's
// Ctrl+F4, Ctrl+W and Ctrl+Tab over its windows; every window of the frame known to screen
// readers as it opens.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "platform/ui/procedure.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"

namespace runtime {
namespace {

using testing::RunUntil;
using testing::Settle;

// A window with a drop list and a Cancel button that Esc presses; it counts its closings and
// keeps, in `accepted`, the entry shown at each choice the drop list reports.
Procedure DropListWindow(WindowKind kind, int* closed,
                         std::vector<std::string>* accepted = nullptr) {
  WindowDesc d;
  d.kind = kind;
  d.title = "Game Type";
  d.at = {0, 0, 160, 60};
  ControlDesc list;
  list.number = 1, list.type = ControlType::DropList, list.at = {4, 4, 100, 14};
  list.choices = {"League", "Non-League", "Tournament"};
  list.tip = "Select the type of game played";
  d.controls.push_back(list);
  ControlDesc cancel;
  cancel.number = 2, cancel.type = ControlType::Button, cancel.text = "Cancel",
  cancel.at = {106, 40, 50, 14}, cancel.cancelButton = true;
  d.controls.push_back(cancel);
  Window w{d};
  while (Event e = co_await w.nextEvent()) {
    if (e.is(EventCode::OpenWindow)) w.select(1);
    if (e.accepted(2)) w.close();
    if (accepted && e.accepted(1)) accepted->push_back(w.text(1));
  }
  ++*closed;
}

TEST(WindowKeys, EscClosesAnOpenDropListAndNotItsWindow) {
  int closed = 0;
  int32_t thread = Start([&] { return DropListWindow(WindowKind::Dialog, &closed); });
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) != nullptr; }));
  Window* w = TopWindow(thread);
  Settle();
  auto* box = qobject_cast<QComboBox*>(w->controlWidget(1));
  ASSERT_NE(box, nullptr);
  box->showPopup();
  ASSERT_TRUE(RunUntil([&] { return box->view()->isVisible(); }));
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_Escape);
  Settle(10);
  ASSERT_EQ(TopWindow(thread), w);
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(box->view()->isVisible());
  // Screen readers hear a dialog named by its title.
  QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(w->widget());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  EXPECT_EQ(dialog->text(QAccessible::Name), "Game Type");
  // With the list closed, Esc presses Cancel.
  QTest::keyClick(box, Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([&] { return closed == 1; }));
}

// A frame and its windows, each of which counts its closing.
Procedure Frame(Window** out) {
  WindowDesc d;
  d.kind = WindowKind::Frame;
  d.title = "Plateboard";
  d.at = {0, 0, 500, 300};
  Window w{d};
  *out = &w;
  while (Event e = co_await w.nextEvent()) {
  }
  *out = nullptr;
}

Procedure Child(std::string title, int* closed) {
  WindowDesc d;
  d.kind = WindowKind::MdiChild;
  d.title = std::move(title);
  d.at = {0, 0, 160, 80};
  ControlDesc list;
  list.number = 1, list.type = ControlType::List, list.format = "80L(2)@s20@",
  list.at = {4, 4, 150, 60}, list.tip = "Viewing seasons";
  d.controls.push_back(list);
  Window w{d};
  while (Event e = co_await w.nextEvent()) {
    if (e.is(EventCode::OpenWindow)) w.select(1);
  }
  ++*closed;
}

struct FrameKeys : ::testing::Test {
  void SetUp() override {
    Start([this] { return Frame(&frame); });
    ASSERT_TRUE(RunUntil([&] { return frame != nullptr; }));
    main = qobject_cast<QMainWindow*>(frame->widget());
    mdi = main->findChild<QMdiArea*>();
  }
  void TearDown() override {
    CloseAllWindows();
    RunUntil([&] { return StartedProcedures() == 0; });
    Settle();
  }
  void open(const char* title) {
    Start([this, title] { return Child(title, &closed[title]); });
    ASSERT_TRUE(RunUntil(
        [&] { return mdi->activeSubWindow() && mdi->activeSubWindow()->windowTitle() == title; }));
    Settle();
  }
  std::string active() const {
    return mdi->activeSubWindow() ? mdi->activeSubWindow()->windowTitle().toStdString() : "";
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : main, k, m);
    Settle(10);
  }

  Window* frame = nullptr;
  QMainWindow* main = nullptr;
  QMdiArea* mdi = nullptr;
  std::map<std::string, int> closed;
};

TEST_F(FrameKeys, CtrlTabMovesBetweenTheWindowsAndCtrlF4AndCtrlWCloseTheActiveOne) {
  open("Seasons");
  open("Teams");
  open("Games");
  EXPECT_EQ(active(), "Games");
  key(Qt::Key_Tab, Qt::ControlModifier);
  const std::string next = active();
  EXPECT_NE(next, "Games");
  key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_NE(active(), next);
  key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(active(), next);
  // Ctrl+F4 closes the active window through its own closing steps.
  const std::string first = active();
  key(Qt::Key_F4, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return closed[first] == 1; }));
  EXPECT_EQ(mdi->subWindowList().size(), 2);
  ASSERT_TRUE(RunUntil([&] { return !active().empty(); }));
  const std::string second = active();
  EXPECT_NE(second, first);
  key(Qt::Key_W, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return closed[second] == 1; }));
  EXPECT_EQ(mdi->subWindowList().size(), 1);
  EXPECT_NE(frame, nullptr);  // the frame stays
}

// Every window of the frame is in the accessibility tree under the frame as soon as it opens,
// named by its title, however many are open.
TEST_F(FrameKeys, EveryWindowIsInTheAccessibilityTreeAsItOpens) {
  auto titlesUnderFrame = [&] {
    std::set<std::string> titles;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(main);
    std::vector<QAccessibleInterface*> todo{root};
    while (!todo.empty()) {
      QAccessibleInterface* at = todo.back();
      todo.pop_back();
      if (!at) continue;
      if (qobject_cast<QMdiSubWindow*>(at->object()))
        titles.insert(at->text(QAccessible::Name).toStdString());
      for (int i = 0; i < at->childCount(); ++i) todo.push_back(at->child(i));
    }
    return titles;
  };
  // A screen reader told of a new window looks for it under its parent: the MDI area, the
  // object its copy of the tree holds, not the area's unlisted viewport. (That it is told is
  // read over AT-SPI: AccessibilityTree.EveryWindowOfTheFrameIsReadOverAtSpiAsItOpens.)
  std::set<std::string> want;
  for (int i = 1; i <= 12; ++i) {
    const std::string title = "Window " + std::to_string(i);
    open(title.c_str());
    want.insert(title);
    EXPECT_EQ(titlesUnderFrame(), want) << "with " << i << " open";
    QMdiSubWindow* sub = mdi->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(sub);
    ASSERT_NE(spoken, nullptr);
    ASSERT_NE(spoken->parent(), nullptr);
    EXPECT_EQ(spoken->parent()->object(), mdi) << title;
    EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), title);
  }
}

}  // namespace
}  // namespace runtime

namespace runtime {
namespace {

// A person chooses in a closed drop list with the keyboard as well as with the mouse: the
// first letters of an entry, or the arrow keys. Each choice reaches the window once, so that
// what the window works on is what it shows.
TEST(WindowKeys, AnEntryChosenByTypingItsLettersReachesTheWindowOnce) {
  std::vector<std::string> accepted;
  int closed = 0;
  int32_t thread = Start([&] { return DropListWindow(WindowKind::Dialog, &closed, &accepted); });
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) != nullptr; }));
  Window* w = TopWindow(thread);
  Settle();
  auto* box = qobject_cast<QComboBox*>(w->controlWidget(1));
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(box, "To");
  Settle(10);
  EXPECT_EQ(box->currentText(), "Tournament");
  EXPECT_EQ(accepted, std::vector<std::string>{"Tournament"});
  QTest::keyClick(box, Qt::Key_Up);
  Settle(10);
  EXPECT_EQ(accepted, (std::vector<std::string>{"Tournament", "Non-League"}));
  // A change the program makes itself is no choice of the person's.
  w->setSelection(1, 1);
  Settle(10);
  EXPECT_EQ(accepted.size(), 2u);
  w->close();
  ASSERT_TRUE(RunUntil([] { return StartedProcedures() == 0; }));
}

// A window with an OK button that Enter presses from a field and a Cancel button; it keeps the
// buttons pressed, by their text.
Procedure ButtonsWindow(WindowKind kind, std::vector<std::string>* pressed) {
  WindowDesc d;
  d.kind = kind;
  d.title = "Buttons";
  d.at = {0, 0, 160, 60};
  ControlDesc field;
  field.number = 1, field.type = ControlType::Entry, field.at = {4, 4, 100, 12};
  field.picture = "s10", field.tip = "Enter a name";
  ControlDesc ok;
  ok.number = 2, ok.type = ControlType::Button, ok.text = "OK", ok.at = {4, 40, 50, 14};
  ok.defaultButton = true;
  ControlDesc cancel;
  cancel.number = 3, cancel.type = ControlType::Button, cancel.text = "Cancel",
  cancel.at = {60, 40, 50, 14};
  d.controls = {field, ok, cancel};
  Window w{d};
  while (Event e = co_await w.nextEvent()) {
    if (e.is(EventCode::OpenWindow)) w.select(1);
    if (e.accepted(2)) pressed->push_back("OK");
    if (e.accepted(3)) pressed->push_back("Cancel");
  }
}

// Enter presses the button that has the focus, in a dialog and in a window inside the frame
// alike: Cancel reached with Tab and Enter is Cancel, not the default OK; from a field, Enter
// presses the default button as before.
TEST(WindowKeys, EnterPressesTheFocusedButton) {
  for (WindowKind kind : {WindowKind::Dialog, WindowKind::MdiChild}) {
    SCOPED_TRACE(kind == WindowKind::Dialog ? "dialog" : "window in the frame");
    std::vector<std::string> pressed;
    int32_t thread = Start([&] { return ButtonsWindow(kind, &pressed); });
    ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) != nullptr; }));
    Window* w = TopWindow(thread);
    Settle();
    QWidget* cancel = w->controlWidget(3);
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    Settle(10);
    QWidget* ok = w->controlWidget(2);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Enter, Qt::KeypadModifier);
    Settle(10);
    EXPECT_EQ(pressed, (std::vector<std::string>{"Cancel", "OK"}));
    w->close();
    ASSERT_TRUE(RunUntil([] { return StartedProcedures() == 0; }));
  }
}

}  // namespace
}  // namespace runtime

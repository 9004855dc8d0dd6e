/*
 * Checks the window list through its public functions, mostly by enlisting windows and reading
 * them back with FindProcedureWindows. The list and the thread source are shared by the whole
 * process, so the fixture resets both around each test. A plain variable holds the thread number
 * that the installed source hands to EnlistWindow, so an entry's thread tells which call created
 * it.
 */
#include "platform/windowlist/window_list.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

int32_t runningThread = 0;
int32_t currentThread() { return runningThread; }

class WindowList : public ::testing::Test {
 protected:
  void SetUp() override {
    clearWindowList();
    setThreadNumberSource(&currentThread);
  }
  void TearDown() override {
    clearWindowList();
    setThreadNumberSource(nullptr);
  }
  void open(uint32_t handle, int32_t thread, const char* procedure, const char* caption) {
    runningThread = thread;
    // The client handle is the low 16 bits of the system handle, so 0x20002 gives 0x0002.
    EnlistWindow(handle, static_cast<uint16_t>(handle & 0xFFFF), 0, "Mainwindow", caption,
                 procedure);
  }
};

TEST_F(WindowList, FindsTheWindowsOfAProcedureInOrder) {
  runningThread = 1;
  // Enlisted directly because open() would set Mainwindow as the parent, and this window must have
  // none.
  EnlistWindow(0x10001, 1, 0, "", "Plateboard", "Main");
  open(0x20002, 2, "ViewSeasons", "Browse Seasons");
  open(0x30003, 3, "ViewTeams", "Browse Teams");
  open(0x40004, 4, "ViewSeasons", "Browse Seasons 2");

  WindowListQueue queue(3);  // whatever the caller had in it is replaced
  EXPECT_EQ(FindProcedureWindows(queue, "", "", "ViewSeasons"), 2);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].thread, 2);
  EXPECT_EQ(queue[0].procedure.clipped(), "ViewSeasons");
  EXPECT_EQ(queue[0].caption.clipped(), "Browse Seasons");
  EXPECT_EQ(queue[0].window, 0x0002);
  EXPECT_EQ(queue[0].parent.clipped(), "Mainwindow");
  EXPECT_EQ(queue[1].thread, 4);

  EXPECT_EQ(FindProcedureWindows(queue, "", "", "viewteams  "), 1);  // case and trailing blanks
  EXPECT_EQ(queue[0].thread, 3);
  EXPECT_EQ(FindProcedureWindows(queue, "", "", "ViewGames"), 0);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(FindProcedureWindows(queue, "", "", "Main"), 1);
  EXPECT_EQ(queue[0].parent.clipped(), "");
  // Two windows share this procedure; the caption leaves only the one of thread 4.
  EXPECT_EQ(FindProcedureWindows(queue, "", "Browse Seasons 2", "ViewSeasons"), 1);
  EXPECT_EQ(queue[0].thread, 4);
}

TEST_F(WindowList, DelistRemovesOnlyThatWindow) {
  open(0x20002, 2, "ViewSeasons", "Browse Seasons");
  // Same procedure and caption as the window before, so only the system handle can tell them apart
  // on removal.
  open(0x30003, 3, "ViewSeasons", "Browse Seasons");
  open(0x40004, 4, "AboutWindow", "About window");
  EXPECT_EQ(DelistWindow(0x20002), 2);
  EXPECT_EQ(DelistWindow(0x20002), 2);  // twice, or an unknown handle: nothing happens
  EXPECT_EQ(DelistWindow(0x99999), 2);
  WindowListQueue queue;
  EXPECT_EQ(FindProcedureWindows(queue, "", "", "ViewSeasons"), 1);
  EXPECT_EQ(queue[0].thread, 3);
  EXPECT_EQ(FindProcedureWindows(queue, "", "", "AboutWindow"), 1);
  DelistWindow(0x30003);
  EXPECT_EQ(FindProcedureWindows(queue, "", "", "ViewSeasons"), 0);
  EXPECT_EQ(listedWindowCount(), 1);
}

TEST_F(WindowList, EnlistingAHandleAgainReplacesItsEntry) {
  open(0x20002, 2, "ViewSeasons", "Browse Seasons");
  open(0x30003, 3, "ViewTeams", "Browse Teams");
  // A third call for two handles: the count must stay 2, and thread 5 with the new caption shows
  // that the entry was overwritten.
  open(0x20002, 5, "ViewSeasons", "Seasons again");
  EXPECT_EQ(listedWindowCount(), 2);
  WindowListQueue queue;
  ASSERT_EQ(FindProcedureWindows(queue, "", "", "ViewSeasons"), 1);
  EXPECT_EQ(queue[0].thread, 5);
  EXPECT_EQ(queue[0].caption.clipped(), "Seasons again");
}

TEST_F(WindowList, ReleaseParentAndLongTexts) {
  open(0x20002, 2, "ViewSeasons", "Browse Seasons");
  runningThread = 1;
  EnlistWindow(0x10001, 1, 0, "", "Plateboard", "Main");
  // Two windows are listed, but Main has an empty parent, so only one is released.
  EXPECT_EQ(ReleaseParent("MAINWINDOW", 0), 1);
  WindowListQueue queue;
  ASSERT_EQ(FindProcedureWindows(queue, "", "", "ViewSeasons"), 1);
  EXPECT_EQ(queue[0].parent.clipped(), "");
  // The window is still listed, yet its old parent no longer finds it.
  EXPECT_EQ(FindProcedureWindows(queue, "Mainwindow", "", "ViewSeasons"), 0);

  std::string longName(40, 'P');  // procedure names hold 30 characters
  EnlistWindow(0x50005, 5, 0, "Mainwindow", std::string(100, 'c'), longName);
  // The 40 characters were cut to 30 on storing, so the search passes the same first 30.
  ASSERT_EQ(FindProcedureWindows(queue, "", "", longName.substr(0, 30)), 1);
  EXPECT_EQ(queue[0].caption.clipped(), std::string(80, 'c'));

  // runningThread still holds 1 here, so the 0 expected below can only come from the fallback in
  // EnlistWindow.
  setThreadNumberSource(nullptr);
  EnlistWindow(0x60006, 6, 0, "Mainwindow", "x", "NoThread");
  ASSERT_EQ(FindProcedureWindows(queue, "", "", "NoThread"), 1);
  EXPECT_EQ(queue[0].thread, 0);
}

}  // namespace
}  // namespace runtime

// Procedures as coroutines: started threads, calls that wait, events in order, posting to a
// thread by number, and the end of the application.
#include "platform/ui/procedure.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>

#include "platform/ui/message_box.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "platform/windowlist/window_list.h"

namespace runtime {
namespace {

using testing::RunUntil;
using testing::Settle;

constexpr int kOk = 1;

WindowDesc SmallWindow(std::string title) {
  WindowDesc d;
  d.kind = WindowKind::Dialog;
  d.title = std::move(title);
  d.at = {0, 0, 160, 60};
  ControlDesc ok;
  ok.number = kOk;
  ok.type = ControlType::Button;
  ok.text = "OK";
  ok.at = {10, 10, 50, 14};
  d.controls.push_back(ok);
  return d;
}

// A procedure answers the click from a queued call of the event loop, so tests wait with RunUntil
// before they look at the outcome.
void Press(Window* w, int control) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w->controlWidget(control), Qt::LeftButton);
}

// A form: waits for its OK button, then closes.
Procedure Form(std::string name, std::vector<std::string>* log) {
  // The window lives in the coroutine's frame, and name is taken by value so that it does too. The
  // log is a bare pointer and must outlive the procedure.
  Window w{SmallWindow(name + " form")};
  // After close the loop ends when nextEvent hands back an event that tests false.
  while (Event e = co_await w.nextEvent()) {
    if (e.accepted(kOk)) {
      log->push_back(name + " form ok on thread " + std::to_string(CurrentThread()));
      w.close();
    }
  }
}

// A browse: its OK button calls the form and waits for it.
Procedure Browse(std::string name, std::vector<std::string>* log) {
  Window w{SmallWindow(name)};
  while (Event e = co_await w.nextEvent()) {
    if (e.accepted(kOk)) {
      // Suspends Browse until Form has returned. Form runs on the caller's thread number, so its
      // window is the top window of that thread meanwhile.
      co_await Form(name, log);
      log->push_back(name + " back on thread " + std::to_string(CurrentThread()));
      w.close();
    }
  }
  log->push_back(name + " ended");
}

TEST(Procedures, TwoCallersWaitingOnTheirOwnFormsResumeWhenTheirFormCloses) {
  std::vector<std::string> log;
  int32_t a = Start([&] { return Browse("A", &log); });
  int32_t b = Start([&] { return Browse("B", &log); });
  EXPECT_NE(a, b);
  Settle();
  Window* browseA = TopWindow(a);
  Window* browseB = TopWindow(b);
  Press(browseA, kOk);
  ASSERT_TRUE(RunUntil([&] { return TopWindow(a) != browseA; }));
  Press(browseB, kOk);
  ASSERT_TRUE(RunUntil([&] { return TopWindow(b) != browseB; }));
  Window* formA = TopWindow(a);
  Window* formB = TopWindow(b);
  EXPECT_EQ(formA->title(), "A form");
  EXPECT_EQ(formB->title(), "B form");

  // While its form is open, the browse takes no input.
  EXPECT_FALSE(browseA->controlWidget(kOk)->isEnabled());

  Press(formB, kOk);  // B's form first, although A's opened first
  ASSERT_TRUE(RunUntil([&] { return TopWindow(b) == nullptr; }));
  EXPECT_EQ(TopWindow(a), formA);
  Press(formA, kOk);
  ASSERT_TRUE(RunUntil([&] { return TopWindow(a) == nullptr; }));

  // Thread numbers keep counting through the whole process, so the expected texts are built from a
  // and b. The "back on thread" lines show that resuming a procedure makes its own thread current
  // again, whichever form closes first.
  std::string ta = std::to_string(a), tb = std::to_string(b);
  EXPECT_EQ(log, (std::vector<std::string>{"B form ok on thread " + tb, "B back on thread " + tb,
                                           "B ended", "A form ok on thread " + ta,
                                           "A back on thread " + ta, "A ended"}));
  EXPECT_EQ(CurrentThread(), 0);
}

Procedure Report(std::vector<std::string>* log) {
  log->push_back("report started");
  Window w{SmallWindow("Report")};
  while (Event e = co_await w.nextEvent()) {
    if (e.accepted(kOk)) w.close();
  }
  log->push_back("report ended");
}

TEST(Procedures, AStartedProcedureRunsOnWhileItsStarterGoesOn) {
  std::vector<std::string> log;
  int before = StartedProcedures();
  // Start runs Report up to its first wait, so "report started" is logged before Start returns;
  // the 30000 is a stack size and is ignored.
  int32_t thread = Start([&] { return Report(&log); }, 30000);
  log.push_back("starter goes on");
  EXPECT_EQ(log, (std::vector<std::string>{"report started", "starter goes on"}));
  EXPECT_EQ(StartedProcedures(), before + 1);
  Settle();
  Press(TopWindow(thread), kOk);
  // The count drops after Report has returned, so its last log line is there by then.
  ASSERT_TRUE(RunUntil([&] { return StartedProcedures() == before; }));
  EXPECT_EQ(log.back(), "report ended");
}

// A window that records its events and answers the come-to-front notification.
Procedure Recorder(std::vector<EventCode>* seen) {
  Window w{SmallWindow("Recorder")};
  while (Event e = co_await w.nextEvent()) {
    seen->push_back(e.code());
    if (e.code() == EventCode::ComeToFront) {
      if (w.isMinimized()) w.restore();
      w.activate();
      // Posted rather than logged directly, so it comes back through the loop and tells the test
      // that the restore and activation were done before it.
      w.post(EventCode::FrontSettled);
    }
  }
  // Not an event received: None marks that the loop has ended.
  seen->push_back(EventCode::None);
}

TEST(Procedures, ComeToFrontPostedByThreadNumberRestoresTheWindow) {
  std::vector<EventCode> seen;
  int32_t thread = Start([&] { return Recorder(&seen); });
  Settle();
  Window* w = TopWindow(thread);
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), EventCode::OpenWindow);
  w->minimize();
  ASSERT_TRUE(RunUntil([&] { return w->isMinimized(); }));
  // Waits for the event as well as the state, so that Minimize is in the log before ComeToFront is
  // posted.
  ASSERT_TRUE(
      RunUntil([&] { return std::count(seen.begin(), seen.end(), EventCode::Minimize) == 1; }));

  EXPECT_TRUE(PostToThread(thread, EventCode::ComeToFront));
  ASSERT_TRUE(RunUntil([&] { return !seen.empty() && seen.back() == EventCode::FrontSettled; }));
  EXPECT_FALSE(w->isMinimized());
  EXPECT_FALSE(PostToThread(thread + 1000, EventCode::ComeToFront));

  w->widget()->close();  // the close box
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) == nullptr; }));
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], EventCode::CloseWindow);
  EXPECT_EQ(seen.back(), EventCode::None);
}

Procedure KeepsOpenOnce(int* closes) {
  Window w{SmallWindow("Asks first")};
  while (Event e = co_await w.nextEvent()) {
    // The && counts just the close events: the first makes closes 1 and is held back by keepOpen,
    // the second makes it 2 and ends the loop.
    if (e.code() == EventCode::CloseWindow && ++*closes == 1) w.keepOpen();
  }
}

TEST(Procedures, TheCloseEventEndsTheLoopUnlessTheProcedureKeepsTheWindowOpen) {
  int closes = 0;
  int32_t thread = Start([&] { return KeepsOpenOnce(&closes); });
  Settle();
  TopWindow(thread)->widget()->close();
  ASSERT_TRUE(RunUntil([&] { return closes == 1; }));
  Settle();
  ASSERT_NE(TopWindow(thread), nullptr);
  EXPECT_TRUE(TopWindow(thread)->widget()->isVisible());
  TopWindow(thread)->close();
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) == nullptr; }));
  EXPECT_EQ(closes, 2);
}

Procedure Enlisted(const char* procedure) {
  Window w{SmallWindow(procedure)};
  // Enlisted before the first wait, so the entry exists when Start returns. The same handle value
  // takes it out again after the loop.
  EnlistWindow(static_cast<uint32_t>(w.handle()), static_cast<uint16_t>(w.handle()), 0,
               "Mainwindow", "Listed", procedure);
  // The body is empty, but the loop must run: it keeps the procedure, its window and its list
  // entry alive until the close.
  while (Event e = co_await w.nextEvent()) {
  }
  DelistWindow(static_cast<uint32_t>(w.handle()));
}

TEST(Procedures, TheWindowListRecordsTheThreadOfTheEnlistingProcedure) {
  int32_t thread = Start([] { return Enlisted("ViewSeasons"); });
  WindowListQueue queue;
  ASSERT_EQ(FindProcedureWindows(queue, "", "", "ViewSeasons"), 1);
  // The list learns the number from CurrentThread, which Start registers as its source and sets to
  // the new thread while the procedure runs.
  EXPECT_EQ(queue[0].thread, thread);
  // The frame brings the listed window to the front through its thread number.
  EXPECT_TRUE(PostToThread(queue[0].thread, EventCode::ComeToFront));
  TopWindow(thread)->close();
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) == nullptr; }));
  EXPECT_EQ(FindProcedureWindows(queue, "", "", "ViewSeasons"), 0);
}

TEST(ProceduresDeathTest, EndApplicationShowsTheFinalMessageAndEndsAtOnce) {
  // Runs the child by starting the test program afresh instead of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The responder answers the final box, so nobody needs to click. Exit code 7 would show that
  // EndApplication had returned; 1 is its own code, and the text is matched on standard error.
  EXPECT_EXIT(
      {
        Responder r;
        SetResponder(&r);
        Start([]() -> Procedure {
          EndApplication("Invalid File!");
          co_return;
        });
        std::fprintf(stderr, "window code ran after the end\n");
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(1), "Invalid File!");
}

}  // namespace
}  // namespace runtime

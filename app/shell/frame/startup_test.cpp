// What start-up installs: a fatal error of the engine is shown as a message box before the
// process ends, and a file another station holds is asked about in a message box while the
// windows go on running (the test main installed the services as the program does).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include <QTimer>

#include "app/shell/frame/startup.h"
#include "platform/os/fatal.h"
#include "platform/runtime/files/files_test_fixture.h"
#include "platform/ui/message_box.h"
#include "tests/support/child.h"

namespace app {
namespace {

TEST(Startup, FatalErrorsOfTheEngineAreShownInAMessageBox) {
  runtime::Responder responder;
  runtime::SetResponder(&responder);
  platform::FatalDisplay display = platform::fatalDisplay();
  ASSERT_TRUE(display);
  display(7, "Internal error : lkfbt line 12");
  runtime::SetResponder(nullptr);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, "Internal error : lkfbt line 12");
  EXPECT_EQ(responder.messages[0].icon, runtime::IconHand);
  EXPECT_EQ(responder.messages[0].buttons, runtime::ButtonOk);
}

// Another copy of the program stopped (SIGSTOP) in the middle of a transaction holds the
// file's writer lock. A count here waits for it with the window system's events running and,
// after three seconds, asks whether to keep waiting; Cancel gives the count up with 32.
TEST(Startup, AFileAnotherStationHoldsIsAskedAboutWhileTheWindowsGoOn) {
  lktest::TempDir dir;
  runtime::testing::TeamRecord team{};
  const runtime::FileDeclaration declared =
      runtime::testing::teamsDeclaration(runtime::testing::folderOf(dir), &team);
  runtime::DataFile teams(declared);
  ASSERT_EQ(teams.create(), 0);
  ASSERT_EQ(teams.open(), 0);

  lktest::Spawned holder([&](int, int out) {
    runtime::DataFile theirs(declared);
    if (theirs.open() || runtime::beginTransaction({&theirs}, 1))
      return lktest::sendLine(out, "failed\n");
    lktest::sendLine(out, "holding\n");
    ::raise(SIGSTOP);
    runtime::commitTransaction();
  });
  ASSERT_EQ(holder.next(), "holding");

  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(50);
  runtime::Responder responder;
  int ticksWhenAsked = 0;
  responder.answerMessage = [&](const runtime::MessageShown&) {
    ticksWhenAsked = ticks;
    return runtime::ButtonCancel;
  };
  runtime::SetResponder(&responder);
  int32_t count = teams.records();
  runtime::SetResponder(nullptr);
  timer.stop();
  ::kill(holder.pid(), SIGCONT);

  EXPECT_EQ(count, 0);
  EXPECT_EQ(teams.lastError().code, 32);
  EXPECT_EQ(teams.lastError().text, "File Is Already Locked");
  ASSERT_EQ(responder.messages.size(), 1u);
  const runtime::MessageShown& shown = responder.messages[0];
  const std::string file = dir.file("TEAMS.LKF");
  // Asked once three seconds had passed (four, on a machine slow to come back from a pause).
  EXPECT_TRUE(shown.text == keepWaitingText(file, 3) || shown.text == keepWaitingText(file, 4))
      << shown.text;
  EXPECT_EQ(shown.caption, "Plateboard");
  EXPECT_EQ(shown.icon, runtime::IconExclamation);
  EXPECT_EQ(shown.buttons, runtime::ButtonRetry | runtime::ButtonCancel);
  EXPECT_EQ(shown.defaultButton, runtime::ButtonRetry);
  std::printf("held file: asked after %d ticks of a 50 ms timer\n", ticksWhenAsked);
  EXPECT_GE(ticksWhenAsked, 30) << "the window system's events did not run during the wait";
  EXPECT_EQ(keepWaitingText("/league/TEAMS.LKF", 3),
            "Another station is holding the file /league/TEAMS.LKF, and Plateboard has been "
            "waiting for it for 3 seconds.\n\nRetry keeps waiting; Cancel gives up what was "
            "being done with the file.");
  holder.wait();
  EXPECT_EQ(teams.records(), 0);
  EXPECT_EQ(teams.lastError().code, 0);
}

}  // namespace
}  // namespace app

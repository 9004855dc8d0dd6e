// The main frame through its menus, tool bar and events, over real files in a scratch folder.
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTextStream>

#include "app/dictionary/record_buffers.h"
#include "app/shell/data_files.h"
#include "app/shell/frame/frame_test_support.h"
#include "app/shell/status_line.h"
#include "platform/runtime/dates.h"
#include "platform/ui/help.h"

namespace app::testing {
namespace {

// The search is not anchored, so a pattern that must cover the whole text has to carry its own ^
// and $.
bool Matches(const std::string& text, const char* pattern) {
  return QRegularExpression(QString::fromLatin1(pattern))
      .match(QString::fromStdString(text))
      .hasMatch();
}

// Checks the two formatting functions on fixed values, without a frame or the clock. The dates
// include a leap day, and two neighbouring days that step from Saturday to Sunday.
TEST(StatusLine, WeekdayAndLongDateAndTime) {
  struct Case {
    int year, month, day;
    const char* shown;
  } dates[] = {
      {1997, 6, 14, "Saturday, June 14, 1997"},     {1997, 6, 15, "Sunday, June 15, 1997"},
      {1997, 6, 18, "Wednesday, June 18, 1997"},  // the name that fills its nine characters
      {2026, 12, 22, "Tuesday, December 22, 2026"}, {2000, 2, 29, "Tuesday, February 29, 2000"},
  };
  for (const Case& c : dates) {
    auto day = runtime::dayNumber(c.year, c.month, c.day);
    // The day number is tested before it is dereferenced, since an impossible date would leave
    // nothing to format.
    ASSERT_TRUE(day);
    EXPECT_EQ(StatusDate(*day), c.shown);
  }
  // Times are hundredths of a second since midnight: 14:05:09 is 50709 seconds, so 5070900. The
  // cases cover both twelves, 0 as 12 AM and 4320000 as 12 PM. The one with 99 hundredths added
  // shows that fractions are dropped, since 11:59:59.99 must not round up to noon.
  struct Time {
    int32_t hundredths;
    const char* shown;
  } times[] = {
      {(14 * 3600 + 5 * 60 + 9) * 100, "2:05:09 PM"},
      {0, "12:00:00 AM"},
      {(11 * 3600 + 59 * 60 + 59) * 100 + 99, "11:59:59 AM"},
      {12 * 3600 * 100, "12:00:00 PM"},
  };
  for (const Time& t : times) EXPECT_EQ(StatusTime(t.hundredths), t.shown);
}

using FrameStart = FrameTest;

// Covers the path where CONFIG has no record: the file is created, both ids stay 0 and the season
// zone is blank.
TEST_F(FrameStart, FirstStartInAnEmptyFolderCreatesConfigAndShowsNoSeason) {
  StartFrame();
  runtime::Window* w = Frame();
  EXPECT_EQ(w->title(), "Plateboard For Windows V2.0");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path("CONFIG.LKF"))));
  EXPECT_TRUE(isFileOpen(FileId::Config));
  EXPECT_EQ(useCount(FileId::Config), 0);  // opened without being counted
  // No other file is opened (or created) at start.
  for (const char* other : {"SEASON.LKF", "TEAMS.LKF", "ROSTER.LKF", "GAMES.LKF", "STATS.LKF"})
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path(other)))) << other;
  EXPECT_EQ(Glo.SeaSysid, 0);
  EXPECT_EQ(Glo.TeaSysid, 0);
  // Zones count from 1: the hints are 1, the season 2, the date 3 and the time 4.
  EXPECT_EQ(w->statusText(2), "");
  std::string date = w->statusText(3);
  EXPECT_TRUE(Matches(
      date,
      "^(Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday), "
      "(January|February|March|April|May|June|July|August|September|October|November|December) "
      "[1-9][0-9]?, [0-9]{4}$"))
      << date;
  // Taken around midnight the date may move on between the two readings.
  EXPECT_TRUE(date == StatusDate(runtime::today()) || date == StatusDate(runtime::today() - 1))
      << date;
  // The hour runs from 1 to 12 without a leading zero, while minutes and seconds always have two
  // digits.
  EXPECT_TRUE(Matches(w->statusText(4), "^(1[0-2]|[1-9]):[0-5][0-9]:[0-5][0-9] (AM|PM)$"))
      << w->statusText(4);
  // Creating the missing file must not put a message box in front of the user.
  EXPECT_EQ(responder_.messages.size(), 0u);

  runtime::WindowListQueue queue;
  ASSERT_EQ(runtime::FindProcedureWindows(queue, {}, {}, "Main"), 1);
  EXPECT_EQ(queue[0].caption.clipped(), "Plateboard main menu");
  EXPECT_EQ(queue[0].parent.clipped(), "");
  EXPECT_EQ(queue[0].thread, w->thread());

  // CONFIG stays open after the frame has gone; the frame has left the list.
  CloseFrame();
  EXPECT_TRUE(isFileOpen(FileId::Config));
  EXPECT_EQ(runtime::listedWindowCount(), 0);
}

TEST_F(FrameStart, ConfigRecordSetsTheGlobalsAndTheSeasonZoneFollowsThem) {
  OpenDataFile(FileId::Config);
  runtime::DataFile& config = dataFile(FileId::Config);
  // Clearing first keeps fields not set below from carrying old contents into the new record.
  config.clear();
  CFG.SEASYSID = 7;
  CFG.DESCRIPTION = "1997 Spring League";
  CFG.TEASYSID = 42;
  ASSERT_EQ(config.add(), 0);
  // Closed so that Main has to open the file and read the record back, as it would in a fresh run.
  ASSERT_EQ(config.close(), 0);
  // Wipes the globals, so the values checked after the start can only have come from CONFIG.
  // Request and Response are then set to nonzero values to show that the start resets them.
  initialiseGlobals();
  Glo.Request = 3;
  Glo.Response = 1;

  StartFrame();
  runtime::Window* w = Frame();
  EXPECT_EQ(Glo.SeaSysid, 7);
  EXPECT_EQ(Glo.TeaSysid, 42);
  EXPECT_EQ(Glo.SeaDesc.clipped(), "1997 Spring League");
  EXPECT_EQ(Glo.Request, 0);
  EXPECT_EQ(Glo.Response, 0);
  EXPECT_EQ(w->statusText(2), "1997 Spring League");

  // A change of the active season elsewhere shows within a tick of the frame's timer.
  Glo.SeaDesc = "1998 Fall League";
  // Nothing notifies the frame of the change. The zone catches up when a later event, normally the
  // timer's, makes Main call ShowStatusLine.
  EXPECT_TRUE(RunUntil([w] { return w->statusText(2) == "1998 Fall League"; }, 2500));
  // An emptied description must blank the zone too, not leave the last season standing.
  Glo.SeaDesc.clear();
  EXPECT_TRUE(RunUntil([w] { return w->statusText(2).empty(); }, 2500));
}

// The pairs 0 and 1, and 100 and 101, sit on either side of the two limits. The value 250 shows
// that a long period is cut to 100, and -5 that a negative one is not passed on.
TEST_F(FrameStart, TimerPeriodOutsideOneToAHundredBecomesAHundred) {
  struct Case {
    int designed, running;
  } cases[] = {{0, 100}, {250, 100}, {-5, 100}, {101, 100}, {1, 1}, {50, 50}, {100, 100}};
  // The description is shared by the whole process, so the designed period is kept here and put
  // back at the end for the tests that follow.
  const int designed = MainFrameDescription().timer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.designed);
    MainFrameDescription().timer = c.designed;
    StartFrame();
    EXPECT_EQ(Frame()->timer(), c.running);
    // The period is read only when Main starts, so each case needs a frame of its own.
    CloseFrame();
  }
  MainFrameDescription().timer = designed;
}

using FrameMenus = FrameTest;

TEST_F(FrameMenus, ItemsOfUnregisteredWindowsAreDisabledUntilTheyRegister) {
  StartFrame();
  // Nothing in this test program registers the games window until here.
  ASSERT_FALSE(isRegistered("ViewGames"));
  ASSERT_NE(MenuItem("&Games"), nullptr);
  ASSERT_NE(ToolButton("Games"), nullptr);
  EXPECT_FALSE(MenuItem("&Games")->isEnabled());
  EXPECT_FALSE(ToolButton("Games")->isEnabled());
  // 4 is the number of the games command, shared by the menu item and the button.
  EXPECT_FALSE(Frame()->enabled(4));
  // What the frame carries out itself is always there.
  for (const char* item :
       {"&About Plateboard V2.0", "P&rint Setup...", "E&xit", "&Contents", "T&ile"})
    EXPECT_TRUE(MenuItem(item) && MenuItem(item)->isEnabled()) << item;
  for (const char* button : {"Help", "Exit"})
    EXPECT_TRUE(ToolButton(button)->isEnabled()) << button;

  // Registering while the frame is open exercises the watcher. The checks follow without pumping
  // events, so the items must be enabled before this call returns.
  registerProcedure("ViewGames", StandIn("ViewGames", true));
  EXPECT_TRUE(MenuItem("&Games")->isEnabled());
  EXPECT_TRUE(ToolButton("Games")->isEnabled());
  // Triggering a disabled QAction does nothing, so the window appearing also proves that the
  // button really was enabled.
  ToolButton("Games")->trigger();
  EXPECT_TRUE(RunUntil([] { return Listed("ViewGames") == 1; }));

  // Unregistering only prevents new openings; a running procedure keeps its window and its place
  // in the list.
  unregisterProcedure("ViewGames");
  EXPECT_FALSE(MenuItem("&Games")->isEnabled());
  EXPECT_FALSE(ToolButton("Games")->isEnabled());
  EXPECT_EQ(Listed("ViewGames"), 1);  // the open window stays
}

TEST_F(FrameMenus, ChoosingAListedWindowAgainBringsTheOneCopyToTheFront) {
  // Registered before the frame opens, so here the items are enabled by Main's own first pass and
  // not by the watcher.
  registerProcedure("ViewSeasons", StandIn("ViewSeasons", true));
  StartFrame();
  MenuItem("&Seasons")->trigger();
  ASSERT_TRUE(RunUntil([] { return Listed("ViewSeasons") == 1; }));
  runtime::Window* seasons = WindowsTitled("ViewSeasons").at(0);
  // Minimized first, so that coming to the front has to restore the window as well as activate it.
  seasons->minimize();
  Settle();
  ASSERT_TRUE(seasons->isMinimized());

  ToolButton("Season")->trigger();
  // A settled count of 1 with opened still at 1 shows that the second choice reached the existing
  // window and started no new procedure.
  EXPECT_TRUE(RunUntil([] { return StandIns()["ViewSeasons"].settled == 1; }));
  EXPECT_EQ(StandIns()["ViewSeasons"].opened, 1);
  EXPECT_EQ(WindowsTitled("ViewSeasons").size(), 1u);
  EXPECT_FALSE(seasons->isMinimized());
  EXPECT_TRUE(seasons->isActive());
}

TEST_F(FrameMenus, OneWindowPerProcedureAndTheActiveSeasonWindowOpensAgain) {
  registerProcedure("ViewTeamStats", StandIn("ViewTeamStats", true));
  registerProcedure("SelectTeam2", StandIn("SelectTeam2", true));
  registerProcedure("SelectTeam3", StandIn("SelectTeam3", true));
  registerProcedure("ActiveSeason", StandIn("ActiveSeason", false));  // not in the window list
  StartFrame();
  // The "Stats" button and "Team S&tatistics" open the same window.
  ToolButton("Stats")->trigger();
  // The second choice finds the first copy through the window list, so the test waits for the
  // entry before choosing again.
  ASSERT_TRUE(RunUntil([] { return Listed("ViewTeamStats") == 1; }));
  MenuItem("Team S&tatistics")->trigger();
  EXPECT_TRUE(RunUntil([] { return StandIns()["ViewTeamStats"].settled == 1; }));
  // Two report items open a team-selection window each.
  MenuItem("&Game Statistics Report")->trigger();
  MenuItem("Team &Hitting Stats Report")->trigger();
  EXPECT_TRUE(RunUntil([] { return Listed("SelectTeam2") == 1 && Listed("SelectTeam3") == 1; }));
  // The active-season window is not listed, so choosing it again opens another beside it.
  MenuItem("Set &Active Season")->trigger();
  MenuItem("Set &Active Season")->trigger();
  EXPECT_TRUE(RunUntil([] { return WindowsTitled("ActiveSeason").size() == 2; }));
  // Gives a wrongly opened extra copy time to appear before the counts are checked.
  Settle();
  EXPECT_EQ(StandIns()["ViewTeamStats"].opened, 1);
  EXPECT_EQ(StandIns()["SelectTeam2"].opened, 1);
  EXPECT_EQ(StandIns()["SelectTeam3"].opened, 1);
  EXPECT_EQ(StandIns()["ActiveSeason"].opened, 2);
  EXPECT_EQ(Listed("ActiveSeason"), 0);
}

TEST_F(FrameMenus, ClosingTheFrameClosesEveryWindowEachRunningItsClosingSteps) {
  registerProcedure("ViewSeasons", StandIn("ViewSeasons", true));
  registerProcedure("ActiveSeason", StandIn("ActiveSeason", false));
  StartFrame();
  MenuItem("&Seasons")->trigger();
  MenuItem("Set &Active Season")->trigger();
  MenuItem("&About Plateboard V2.0")->trigger();
  ASSERT_TRUE(RunUntil([] {
    return Listed("ViewSeasons") == 1 && Listed("AboutWindow") == 1 &&
           StandIns()["ActiveSeason"].opened == 1;
  }));
  EXPECT_EQ(useCount(FileId::Season), 2);

  ToolButton("Exit")->trigger();
  // Waiting for zero started procedures, not just for closed windows, ensures that the steps after
  // each event loop have run before their results are checked.
  ASSERT_TRUE(RunUntil([] { return runtime::StartedProcedures() == 0; }));
  EXPECT_EQ(runtime::OpenWindows().size(), 0u);
  EXPECT_EQ(StandIns()["ViewSeasons"].closed, 1);
  EXPECT_EQ(StandIns()["ActiveSeason"].closed, 1);
  EXPECT_EQ(runtime::listedWindowCount(), 0);
  EXPECT_EQ(useCount(FileId::Season), 0);
  // Once the count is back to 0 the file itself must be closed, unlike CONFIG, which is opened
  // uncounted and stays open.
  EXPECT_FALSE(isFileOpen(FileId::Season));
  QFile ini(QString::fromStdString(path("PLATEBOX.INI")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  QString saved = QTextStream(&ini).readAll();
  EXPECT_TRUE(saved.contains(QStringLiteral("[ViewSeasons]"))) << saved.toStdString();
  EXPECT_TRUE(saved.contains(QStringLiteral("[ActiveSeason]"))) << saved.toStdString();
}

TEST_F(FrameMenus, HelpItemsAndPrintSetupAreCarriedOut) {
  runtime::SetHelpFile("PLATEBOX.HLP");  // beside the program (and these tests)
  StartFrame();
  struct Case {
    QAction* action;
    const char* title;
  } cases[] = {
      {MenuItem("&Contents"), "Plateboard Help Contents"},
      {MenuItem("&Search for Help On..."), "Search"},
      {MenuItem("&How to Use Help"), "How to Use Help"},
      {ToolButton("Help"), "Plateboard Help Contents"},
  };
  // The title is read straight after the trigger, so the viewer must have changed page by the time
  // the call returns.
  for (const Case& c : cases) {
    ASSERT_NE(c.action, nullptr) << c.title;
    c.action->trigger();
    EXPECT_EQ(runtime::HelpViewerTitle(), c.title);
  }
  // The Help button came last, so the viewer is on the contents page again and its text can be
  // searched for a topic title.
  EXPECT_NE(runtime::HelpViewerText().find("Getting Started"), std::string::npos);

  MenuItem("P&rint Setup...")->trigger();
  QDialog* setup = nullptr;
  // The dialog is found by polling the visible top-level widgets for a title containing "Print",
  // as the frame hands out no pointer to it.
  EXPECT_TRUE(RunUntil([&setup] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(top);
          d && d->isVisible() && d->windowTitle().contains("Print"))
        setup = d;
    return setup != nullptr;
  }));
  // Dismissed without accepting, so that it is not left open when the frame closes. The check for
  // null lets the test go on to its cleanup if no dialog appeared.
  if (setup) setup->reject();

  // The help viewer goes with the frame.
  CloseFrame();
  EXPECT_TRUE(RunUntil([] {
    return runtime::HelpViewerWidget() == nullptr || !runtime::HelpViewerWidget()->isVisible();
  }));
}

// The program itself: started in an empty folder it creates CONFIG and keeps its frame open.
TEST(Platebox, StartsInAnEmptyFolderAndCreatesConfig) {
  // Declared before the process, so the folder is removed only after the process object has been
  // destroyed.
  QTemporaryDir dir;
  QProcess program;
  program.setWorkingDirectory(dir.path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Lets the program run on a machine without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  // The extra argument shows that the program starts normally when given one it does not use.
  program.start(QStringLiteral(PLATEBOX_PATH), {QStringLiteral("--unread-argument")});
  ASSERT_TRUE(program.waitForStarted(5000));
  QString config = QDir(dir.path()).filePath("CONFIG.LKF");
  // The program runs in another process, so the file on disk is the sign that it has got as far as
  // reading its configuration.
  EXPECT_TRUE(RunUntil([&] { return QFileInfo::exists(config); }, 10000));
  Settle(20);
  EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
  // The frame would stay open indefinitely, so the program is ended by force. The wait lets it
  // finish before its folder is deleted.
  program.kill();
  program.waitForFinished(5000);
}

}  // namespace
}  // namespace app::testing

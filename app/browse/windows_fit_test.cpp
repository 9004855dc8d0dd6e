// Windows that fit: the frame on the screen's available area and where it was left, the list
// windows inside the frame's MDI area wherever they were remembered, four of them tiled or
// cascaded with every control reachable, and a maximized list whose one-line controls keep
// their height. The real frame and list windows, offscreen.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "app/browse/view_games.h"
#include "app/browse/view_seasons.h"
#include "app/browse/view_teams.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/ini.h"

namespace app {
namespace {

using testing::Frame;
using testing::RunUntil;
using testing::Settle;
using testing::Titled;
using testing::ToolButton;

class WindowsFit : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerSeasonWindows();
    registerTeamWindows();
    registerGameWindows();
    {
      FileUse files{FileId::Season, FileId::Teams, FileId::Config};
      dataFile(FileId::Season).clear();
      SEA.SEASYSID = 1, SEA.YEAR = "2026", SEA.DESCRIPTION = "Fall Ball";
      SEA.FULLDESC = "2026 Fall Ball";
      ASSERT_EQ(dataFile(FileId::Season).add(), 0);
      dataFile(FileId::Teams).clear();
      TEA.SEASYSID = 1, TEA.TEASYSID = 1, TEA.TEAMNAME = "Hawks";
      ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
      dataFile(FileId::Config).clear();
      CFG.SEASYSID = 1, CFG.TEASYSID = 1, CFG.DESCRIPTION = "2026 Fall Ball";
      ASSERT_EQ(dataFile(FileId::Config).add(), 0);
    }
  }
  QMainWindow* main() const { return qobject_cast<QMainWindow*>(Frame()->widget()); }
  QMdiArea* mdi() const { return main()->findChild<QMdiArea*>(); }
  runtime::Window* open(const char* button, const char* title) {
    ToolButton(button)->trigger();
    EXPECT_TRUE(RunUntil([&] { return Titled(title) != nullptr; }));
    Settle(20);
    return Titled(title);
  }
  // The window lies inside the MDI area: its title bar and its edges can be reached.
  void expectInsideArea(runtime::Window* w) {
    const QRect area = mdi()->viewport()->rect();
    const QRect at = w->widget()->geometry();
    EXPECT_TRUE(area.contains(at))
        << w->title() << " at " << at.x() << "," << at.y() << " " << at.width() << "x"
        << at.height() << " in " << area.width() << "x" << area.height();
  }
  // Every control is reachable: inside the window's controls area, which the window shows
  // whole or scrolls.
  void expectEveryControlReachable(runtime::Window* w) {
    auto* scroll = w->widget()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* client = scroll->widget();
    for (int n = 1; n <= w->controlCount(); ++n) {
      QWidget* c = w->controlWidget(n);
      if (!c || !c->isVisible() || c->parentWidget() != client) continue;
      EXPECT_TRUE(client->rect().contains(c->geometry())) << w->title() << " control " << n;
    }
    if (scroll->viewport()->width() < client->width()) {
      EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible()) << w->title();
    }
    if (scroll->viewport()->height() < client->height()) {
      EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << w->title();
    }
  }
};

TEST_F(WindowsFit, TheFrameStartsOnTheAvailableAreaAndReopensWhereItWasLeftInsideIt) {
  StartFrame();
  const QRect area = main()->screen()->availableGeometry();
  EXPECT_EQ(main()->frameGeometry(), area);
  // Made smaller and moved, it reopens there.
  Frame()->setPosition(
      {runtime::PixelsToDialogX(area.x() + 40), runtime::PixelsToDialogY(area.y() + 30),
       runtime::PixelsToDialogX(area.width() / 2), runtime::PixelsToDialogY(area.height() / 2)});
  Settle(5);
  const QRect left = main()->geometry();
  CloseFrame();
  StartFrame();
  EXPECT_EQ(main()->geometry(), left);
  // A place beyond the screen (another, larger screen then) is brought back inside.
  CloseFrame();
  runtime::iniWriteInt("PLATEBOX.INI", "Main", "XPosit", 3000);
  runtime::iniWriteInt("PLATEBOX.INI", "Main", "YPosit", 2000);
  runtime::iniWriteInt("PLATEBOX.INI", "Main", "Width", 4000);
  StartFrame();
  EXPECT_TRUE(area.contains(main()->frameGeometry()));
}

TEST_F(WindowsFit, ListWindowsOpenInsideTheAreaAlsoFromARememberedPlaceBeyondIt) {
  StartFrame();
  runtime::Window* seasons = open("Season", "Season Information");
  runtime::Window* teams = open("Teams", "Teams");
  runtime::Window* roster = open("Roster", "Team Roster");
  runtime::Window* games = open("Games", "Game Information");
  for (runtime::Window* w : {seasons, teams, roster, games}) expectInsideArea(w);
  // Remembered far below and beside the area (tiled in a larger frame), reopened inside.
  games->close();
  ASSERT_TRUE(RunUntil([&] { return Titled("Game Information") == nullptr; }));
  runtime::iniWriteInt("PLATEBOX.INI", "ViewGames", "XPosit", 900);
  runtime::iniWriteInt("PLATEBOX.INI", "ViewGames", "YPosit", 700);
  games = open("Games", "Game Information");
  expectInsideArea(games);
  EXPECT_FALSE(mdi()->verticalScrollBar()->isVisible());
  EXPECT_FALSE(mdi()->horizontalScrollBar()->isVisible());
}

TEST_F(WindowsFit, TiledOrCascadedEveryWindowKeepsEachOfItsControlsReachable) {
  StartFrame();
  std::vector<runtime::Window*> windows = {open("Season", "Season Information"),
                                           open("Teams", "Teams"), open("Roster", "Team Roster"),
                                           open("Games", "Game Information")};
  for (const char* arrange : {"T&ile", "&Cascade"}) {
    SCOPED_TRACE(arrange);
    testing::MenuItem(arrange)->trigger();
    Settle(20);
    for (runtime::Window* w : windows) {
      expectInsideArea(w);
      expectEveryControlReachable(w);
      // Cascaded, each window shows all of its controls without scrolling where the area has
      // room for them.
      auto* scroll = w->widget()->findChild<QScrollArea*>();
      const QSize least = scroll->widget()->minimumSize();
      const QSize room = mdi()->viewport()->size() - QSize(120, 120);
      if (std::string(arrange) == "&Cascade" && least.width() <= room.width() &&
          least.height() <= room.height()) {
        EXPECT_GE(scroll->viewport()->width(), least.width()) << w->title();
        EXPECT_GE(scroll->viewport()->height(), least.height()) << w->title();
      }
    }
    EXPECT_FALSE(mdi()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(mdi()->horizontalScrollBar()->isVisible());
  }
}

TEST_F(WindowsFit, MaximizedTheButtonsKeepTheirHeightAndTheListTakesTheRoom) {
  StartFrame();
  runtime::Window* teams = open("Teams", "Teams");
  const int list = TeamsList::List;
  const QSize buttonBefore = teams->controlWidget(TeamsList::Add)->size();
  const QSize listBefore = teams->controlWidget(list)->size();
  auto entries = [] {
    std::vector<std::string> out;
    for (const char* e :
         {"WindowScaled", "Ctrl1Size", "Ctrl2Size", "Ctrl6Size", "MinWinWidth", "MinWinHeight"})
      out.push_back(runtime::iniRead("PLATEBOX.INI", "ViewTeams", e));
    return out;
  };
  const std::vector<std::string> before = entries();
  teams->setMaximized(true);
  Settle(20);
  ASSERT_TRUE(teams->isMaximized());
  for (int button :
       {TeamsList::Add, TeamsList::Change, TeamsList::Delete, TeamsList::Help, TeamsList::Close})
    EXPECT_EQ(teams->controlWidget(button)->height(), buttonBefore.height()) << button;
  EXPECT_GT(teams->controlWidget(list)->height(), listBefore.height() * 3 / 2);
  EXPECT_GT(teams->controlWidget(list)->width(), listBefore.width() * 3 / 2);
  EXPECT_EQ(entries(), before);  // the layout memory is as it was
  teams->setMaximized(false);
  Settle(20);
  EXPECT_EQ(teams->controlWidget(TeamsList::Add)->height(), buttonBefore.height());
  EXPECT_NEAR(teams->controlWidget(TeamsList::Add)->width(), buttonBefore.width(), 1);
}

}  // namespace
}  // namespace app

// The Standings tab of the team statistics window in the real frame: the teams of the active
// season compared as their records stand, chosen with the tab's mnemonic, read again when the
// window comes back to the front.
#include <QAccessible>
#include <QTabWidget>

#include "app/browse/view_team_stats.h"
#include "app/forms/form_test_support.h"
#include "app/reports/report_test_league.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"

namespace app {
namespace {

using testing::RunUntil;
using testing::Settle;
using testing::Shot;
using testing::Titled;
using Line = std::vector<std::string>;

class StandingsTab : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerStatsWindows();
    StartFrame();
    reports::testing::MakeLeague();
    // A third team of the season, level with the Owls on percentage and wins (so by name), and
    // one of another season.
    reports::testing::AddTeam(30, reports::testing::kSeason, "Jays", [](TeamsRecord& t) {
      t.GAMESPLAYED = 2, t.GAMESWON = 0, t.GAMESLOST = 2;
    });
    reports::testing::AddGame(30, 31, 1, "Owls", 1, 6);
    reports::testing::AddGame(30, 32, 2, "Hawks", 0, 2);
    reports::testing::AddTeam(40, 2, "Crows", [](TeamsRecord& t) {
      t.GAMESPLAYED = 3, t.GAMESWON = 3, t.WINLOSSPCT.set(reports::testing::Dec("1.000"));
    });
  }
  void TearDown() override {
    CloseFrame();
    unregisterProcedure("ViewTeamStats");
    FrameTest::TearDown();
  }
  static std::vector<Line> Lines(runtime::Window* w, int list) {
    std::vector<Line> out;
    for (int r = 1; r <= w->rowCount(list); ++r) {
      Line line;
      for (int c = 0; c < 9; ++c) line.push_back(runtime::clip(w->cellText(list, r, c)));
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(StandingsTab, ListsTheSeasonsTeamsByPercentageWithGamesBehindAndRuns) {
  testing::ToolButton("Stats")->trigger();
  ASSERT_TRUE(RunUntil([] { return Titled("Team Stats") != nullptr; }, 20000));
  Settle(30);
  runtime::Window* w = Titled("Team Stats");
  const int list = TeamStatsControl("Standings List");
  ASSERT_GT(list, 0);
  auto* sheet = qobject_cast<QTabWidget*>(w->controlWidget(StatsWindow::Sheet));
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->count(), 2);
  EXPECT_EQ(sheet->tabText(1), "&Standings");
  // Alt+S opens it.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w->widget(),
                  Qt::Key_S, Qt::AltModifier);
  Settle(20);
  EXPECT_EQ(sheet->currentIndex(), 1);
  Shot(w, "standings");
  // The Hawks 2-1 with a tie lead; the Jays' two losses put them 1.5 games behind,
  // (2 - 0 + 2 - 1) / 2, the Owls' none half a game, (2 - 0 + 0 - 1) / 2.
  EXPECT_EQ(Lines(w, list),
            (std::vector<Line>{{"Hawks", "4", "2", "1", "1", ".667", "-", "21", "9"},
                               {"Jays", "2", "0", "2", "0", ".000", "1.5", "1", "8"},
                               {"Owls", "0", "0", "0", "0", ".000", "0.5", "3", "4"}}));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w->controlWidget(list));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Name).toStdString(),
            "The teams of the season by winning percentage");

  // A game the Owls won, entered meanwhile elsewhere, shows when the window is back in front.
  {
    FileUse use{FileId::Teams};
    TEA.TEASYSID = reports::testing::kOwls;
    ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    TEA.GAMESPLAYED = 1, TEA.GAMESWON = 1, TEA.WINLOSSPCT.set(reports::testing::Dec("1.000"));
    ASSERT_EQ(dataFile(FileId::Teams).rewrite(), 0);
  }
  w->post(runtime::EventCode::GainFocus);
  Settle(20);
  EXPECT_EQ(Lines(w, list).front(), (Line{"Owls", "1", "1", "0", "0", "1.000", "-", "3", "4"}));
  // The Hawks, second on percentage, stand level in games: (1 - 2 + 1 - 0) / 2 = 0.
  EXPECT_EQ(Lines(w, list)[1], (Line{"Hawks", "4", "2", "1", "1", ".667", "-", "21", "9"}));
}

}  // namespace
}  // namespace app

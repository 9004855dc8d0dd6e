// The league leaders window in the real frame, as a person uses it: "League Leaders" on the File
// menu opens one copy; each tab lists its category's best with rank, player, team and figure;
// the rule of PLATEBOX.INI stands under them; the keys turn the tabs, Space presses the button it
// is on, Esc closes.
#include "app/browse/view_leaders.h"

#include <gmock/gmock.h>

#include <QAccessible>
#include <QTabWidget>

#include "app/forms/form_test_support.h"
#include "app/reports/league_reports.h"
#include "app/reports/report_test_league.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/ini.h"

namespace app {
namespace {

using namespace LeadersWindow;
using testing::Listed;
using testing::MenuItem;
using testing::RunUntil;
using testing::Settle;
using testing::Shot;
using testing::Titled;
using Line = std::vector<std::string>;

class LeadersWindowTest : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerLeadersWindow();
    registerLeagueReports();
    StartFrame();
    reports::testing::MakeLeague();
  }
  void TearDown() override {
    CloseFrame();
    unregisterProcedure("ViewLeaders");
    unregisterProcedure("LeagueStandingsRpt");
    unregisterProcedure("LeagueLeadersRpt");
    FrameTest::TearDown();
  }
  runtime::Window* open() {
    QAction* item = MenuItem("League &Leaders");
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    item->trigger();
    EXPECT_TRUE(RunUntil([] { return Titled("League Leaders") != nullptr; }));
    Settle(20);
    return Titled("League Leaders");
  }
  static std::vector<Line> Lines(runtime::Window* w, int list) {
    std::vector<Line> out;
    for (int r = 1; r <= w->rowCount(list); ++r) {
      Line line;
      for (int c = 0; c < 4; ++c) line.push_back(runtime::clip(w->cellText(list, r, c)));
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(LeadersWindowTest, EachTabListsItsCategorysBestWithTheirTeamsUnderTheRule) {
  runtime::Window* w = open();
  ASSERT_NE(w, nullptr);
  Shot(w, "leaders");
  EXPECT_EQ(Listed("ViewLeaders"), 1);
  // The default rule: 2 at bats a team game. Eve's 10 of the Hawks' 4 games are enough.
  EXPECT_EQ(w->text(Rule), "To qualify: 2 at bats and 1 inning pitched a team game");
  const std::vector<Line> batting = {{"1", "Olga Owl", "Owls", ".600"},
                                     {"2", "Ann Baker", "Hawks", ".400"},
                                     {"3", "Carl Diaz", "Hawks", ".300"},
                                     {"3", "Eve Fox", "Hawks", ".300"}};
  EXPECT_EQ(Lines(w, ListOf(0)), batting);
  EXPECT_EQ(Lines(w, ListOf(1)), (std::vector<Line>{{"1", "Ann Baker", "Hawks", "1"}}));
  EXPECT_EQ(Lines(w, ListOf(4)), (std::vector<Line>{{"", "No player qualifies.", "", ""}}));
  EXPECT_EQ(w->focus(), ListOf(0));

  // Asking again brings the one window to the front.
  MenuItem("League &Leaders")->trigger();
  Settle(20);
  EXPECT_EQ(testing::WindowsTitled("League Leaders").size(), 1u);

  // A rule of 3 at bats, changed meanwhile, applies when the window next gains the focus.
  runtime::iniWrite("PLATEBOX.INI", "Leaders", "AtBatsPerGame", "3");
  w->post(runtime::EventCode::GainFocus);
  Settle(20);
  EXPECT_EQ(Lines(w, ListOf(0)).size(), 3u);
  EXPECT_THAT(w->text(Rule), ::testing::StartsWith("To qualify: 3 at bats and 1 inning"));
}

TEST_F(LeadersWindowTest, KeysTurnTheTabsSpacePrintsEscCloses) {
  runtime::Window* w = open();
  ASSERT_NE(w, nullptr);
  auto* sheet = qobject_cast<QTabWidget*>(w->controlWidget(Sheet));
  ASSERT_NE(sheet, nullptr);
  // Every tab's list is heard by its tip; the tabs by their labels.
  for (int c = 0; c < 5; ++c) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w->controlWidget(ListOf(c)));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(),
              std::string(leaderCategoryTitle(kLeaderCategories[c])) + " leaders");
  }
  auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, k, m);
    Settle(10);
  };
  EXPECT_EQ(w->focus(), ListOf(0));
  key(Qt::Key_U, Qt::AltModifier);
  EXPECT_EQ(sheet->currentIndex(), 1);
  EXPECT_EQ(w->focus(), ListOf(1));
  key(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(sheet->currentIndex(), 2);
  Shot(w, "leaders-rbi");

  // Tab goes from the list to Print, Help and Close.
  w->select(ListOf(2));
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    key(Qt::Key_Tab);
    order.push_back(w->focus());
  }
  EXPECT_EQ(order, (std::vector<int>{Print, Help, Close}));

  // Space on Print presses it (a window inside the frame has no default button for Enter):
  // the report prints the leaders.
  w->select(Print);
  EXPECT_EQ(w->focus(), Print);
  key(Qt::Key_Space);
  EXPECT_TRUE(RunUntil(
      [&] {
        return !QDir(dir_.filePath("Reports"))
                    .entryList({QStringLiteral("League Leaders *.pdf")}, QDir::Files)
                    .isEmpty();
      },
      20000));
  // Esc in the list (the report's progress window took the focus and gave it back to none).
  QTest::keyClick(w->controlWidget(ListOf(2)), Qt::Key_Escape);
  EXPECT_TRUE(RunUntil([] { return Titled("League Leaders") == nullptr; }));
  EXPECT_EQ(Listed("ViewLeaders"), 0);
}

}  // namespace
}  // namespace app

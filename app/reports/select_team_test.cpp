// The team selection windows in the real frame, opened from its Reports menu and driven as a
// person drives them, printing real reports.
#include "app/reports/select_team.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include "app/reports/report_test_league.h"
#include "app/reports/team_reports.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/ui/help.h"
#include "platform/ui/reports/report_test_support.h"

namespace app::reports {
namespace {

using namespace testing;
using app::testing::Click;
using app::testing::Listed;
using app::testing::MenuItem;
using app::testing::RunUntil;
using app::testing::Settle;
using app::testing::Shot;
using app::testing::Titled;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Opens the dialogs through the frame's menu, drives their controls and judges the outcome by the
// PDF files left in the scratch Reports folder. The tests share the program's globals, above all
// Glo.TeaSysid, which some of them set before opening a dialog.
class SelectTeams : public app::testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Both registrations are needed: the menu leads to the dialogs, and Print looks its report up
    // by name.
    registerReports();
    registerSelectionWindows();
    StartFrame();
    MakeLeague();  // after the frame read the (empty) configuration record
  }
  // Waits for running reports before the base fixture is torn down, so that none is still at work
  // on the league's files. The result is ignored here; a test that depends on the end asserts
  // reportsDone().
  void TearDown() override {
    RunUntil([] { return runtime::StartedProcedures() <= 1; }, 20000);  // reports finish
    FrameTest::TearDown();
  }

  // Gives null when the menu item is missing or no window of that title turns up, so callers
  // assert the result before using it. A window of that title that is already open satisfies the
  // wait at once.
  runtime::Window* choose(const char* item, const char* title) {
    QAction* a = MenuItem(item);
    EXPECT_NE(a, nullptr) << item;
    if (!a) return nullptr;
    a->trigger();
    EXPECT_TRUE(RunUntil([&] { return Titled(title) != nullptr; })) << title;
    Settle(10);
    return Titled(title);
  }
  static QComboBox* teamsOf(runtime::Window* w) {
    return qobject_cast<QComboBox*>(w->controlWidget(SelectWindow::Teams));
  }
  // Qt emits activated() for a user's choice and not for setCurrentIndex(), so it is emitted by
  // hand. A failed ASSERT leaves this function but not the calling test.
  static void pick(runtime::Window* w, const char* name) {
    QComboBox* box = teamsOf(w);
    const int index = box->findText(name);
    ASSERT_GE(index, 0) << name;
    box->setCurrentIndex(index);
    emit box->activated(index);
    Settle(10);
  }
  // A Reports folder that does not exist gives an empty list, which is why isEmpty() also serves
  // when nothing was ever printed.
  QStringList pdfs() const {
    return QDir(QDir(dir_.path()).filePath("Reports")).entryList({"*.pdf"}, QDir::Files);
  }
  bool reportsDone() {
    return RunUntil([] { return runtime::StartedProcedures() <= 1; }, 20000);
  }
};

TEST_F(SelectTeams, EachReportItemOpensItsOwnDialogWithItsTextsAndHelpTopic) {
  QFile help(PLATEBOX_HELP_PATH);
  ASSERT_TRUE(help.open(QIODevice::ReadOnly));
  // The help file is parsed a second time on its own, to compare the viewer's title with the
  // topic's title in the file.
  const runtime::HelpFile topics = runtime::HelpFile::parse(help.readAll().toStdString());
  runtime::SetHelpFile(PLATEBOX_HELP_PATH);
  struct Case {
    const char* item;
    int selection;
  };
  // The menu texts are spelled out because they do not follow from the titles: "Team &Base Running
  // Report" opens "Base Running Stats Report".
  for (const Case& c :
       {Case{"Team &Roster Report", 1}, Case{"&Game Statistics Report", 2},
        Case{"Team &Hitting Stats Report", 3}, Case{"Team &Pitching Stats Report", 4},
        Case{"Team &Fielding Stats Report", 5}, Case{"Team &Base Running Report", 6}}) {
    const SelectionTexts& t = Selection(c.selection);
    SCOPED_TRACE(t.procedure);
    runtime::Window* w = choose(c.item, t.title);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Listed(t.procedure), 1);
    runtime::WindowListQueue queue;
    runtime::FindProcedureWindows(queue, {}, {}, t.procedure);
    EXPECT_EQ(queue.front().caption, t.listCaption);
    EXPECT_EQ(w->text(SelectWindow::Line1), t.line1);
    EXPECT_EQ(w->text(SelectWindow::Line2), t.line2);
    EXPECT_EQ(w->controlWidget(SelectWindow::Print)->toolTip().toStdString(), t.printTip);
    EXPECT_EQ(w->controlWidget(SelectWindow::Cancel)->toolTip().toStdString(),
              "Cancel and do not print");
    EXPECT_EQ(w->controlWidget(SelectWindow::Help)->toolTip().toStdString(), "Open the Help File");
    EXPECT_EQ(teamsOf(w)->toolTip().toStdString(), t.listTip);
    EXPECT_EQ(teamsOf(w)->accessibleName().toStdString(), "Team");
    // The window asks for "MS Sans Serif"; the widget is expected to carry the font put in its
    // place.
    EXPECT_EQ(w->controlWidget(SelectWindow::Print)->font().family().toStdString(),
              "Liberation Sans");
    if (c.selection == 3) Shot(w, "select-team3");
    Click(w, SelectWindow::Help);
    ASSERT_TRUE(RunUntil([] { return runtime::HelpViewerWidget() != nullptr; }));
    // Asserted first, because the next line dereferences the result.
    ASSERT_NE(topics.find(t.helpTopic), nullptr);
    EXPECT_EQ(runtime::HelpViewerTitle(), topics.find(t.helpTopic)->title);
    Click(w, SelectWindow::Cancel);
    ASSERT_TRUE(RunUntil([&] { return Titled(t.title) == nullptr; }));
    EXPECT_EQ(Listed(t.procedure), 0);
    EXPECT_EQ(Glo.Response, Resp::Cancelled);
  }
  EXPECT_TRUE(pdfs().isEmpty());
}

TEST_F(SelectTeams, TheSelectedTeamIsShownAndPrintPrintsItAtOnce) {
  runtime::Window* w = choose("Team &Hitting Stats Report", "Hitting Stats Report");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->items(SelectWindow::Teams), (std::vector<std::string>{"Hawks", "Owls"}));
  // Selections count from 1: Hawks, the first entry, is 1, and 0 means that no entry is selected.
  EXPECT_EQ(w->selection(SelectWindow::Teams), 1);
  Click(w, SelectWindow::Print);
  // Checked without waiting: the dialog is closed and off the window list by the time the click
  // has been handled, while the report may still be running.
  EXPECT_EQ(Titled("Hitting Stats Report"), nullptr);
  EXPECT_EQ(Listed("SelectTeam3"), 0);
  ASSERT_TRUE(reportsDone());
  ASSERT_EQ(pdfs().size(), 1);
  EXPECT_THAT(pdfs().front().toStdString(), StartsWith("Hawks Hitting Stats "));
}

TEST_F(SelectTeams, ATeamOfAnotherSeasonIsNotShownAndPrintPrintsItAllTheSame) {
  // Season 2, while the league's season is 1, so the Finches are kept out of the list although
  // they are the selected team.
  AddTeam(50, 2, "Finches");
  AddPlayer(50, 501, "Fay", "Finch", [](RosterRecord& r) { r.ATBATS = 4; });
  Glo.TeaSysid = 50;
  runtime::Window* w = choose("Team &Hitting Stats Report", "Hitting Stats Report");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->selection(SelectWindow::Teams), 0);
  EXPECT_EQ(teamsOf(w)->currentText().toStdString(), "");
  Click(w, SelectWindow::Print);
  ASSERT_TRUE(reportsDone());
  ASSERT_EQ(pdfs().size(), 1);
  EXPECT_THAT(pdfs().front().toStdString(), StartsWith("Finches Hitting Stats "));

  // With no team selected at all, Print prints nothing.
  Glo.TeaSysid = 0;
  w = choose("Team &Hitting Stats Report", "Hitting Stats Report");
  ASSERT_NE(w, nullptr);
  Click(w, SelectWindow::Print);
  ASSERT_TRUE(reportsDone());
  // Still the one PDF of the Finches from the first half of the test.
  EXPECT_EQ(pdfs().size(), 1);
}

TEST_F(SelectTeams, APickIsTheSelectedTeamAtOnceAndStaysAfterCancel) {
  runtime::Window* w = choose("Team &Roster Report", "Team Roster Report");
  ASSERT_NE(w, nullptr);
  // No button is pressed between the pick and the check, so the change can come from the pick
  // alone.
  pick(w, "Owls");
  EXPECT_EQ(Glo.TeaSysid, kOwls);
  Click(w, SelectWindow::Cancel);
  ASSERT_TRUE(RunUntil([] { return Titled("Team Roster Report") == nullptr; }));
  EXPECT_EQ(Glo.TeaSysid, kOwls);
  EXPECT_EQ(CFG.TEASYSID, 0) << "the configuration record is not written";
  EXPECT_TRUE(pdfs().isEmpty());
}

TEST_F(SelectTeams, OfTwoTeamsOfOneNameTheFirstIsShownAndTheSelectedOneStays) {
  AddTeam(11, kSeason, "Hawks");
  // Hal Hawk belongs to team 11 and not to the other Hawks, so his name on the page proves that
  // the report went by the team's number and not by its name.
  AddPlayer(11, 111, "Hal", "Hawk", [](RosterRecord& r) { r.ATBATS = 2; });
  Glo.TeaSysid = 11;
  runtime::Window* w = choose("Team &Roster Report", "Team Roster Report");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->items(SelectWindow::Teams), (std::vector<std::string>{"Hawks", "Hawks", "Owls"}));
  // The list shows the first of the two equal names, yet showing it must not write that team back
  // to Glo.TeaSysid.
  EXPECT_EQ(w->selection(SelectWindow::Teams), 1);
  EXPECT_EQ(Glo.TeaSysid, 11);
  Click(w, SelectWindow::Print);
  ASSERT_TRUE(reportsDone());
  ASSERT_EQ(pdfs().size(), 1);
  const std::vector<std::string> pages = runtime::testing::pdfPages(
      QDir(QDir(dir_.path()).filePath("Reports")).filePath(pdfs().front()).toStdString());
  ASSERT_FALSE(pages.empty());
  EXPECT_THAT(pages[0], HasSubstr("Hal Hawk"));
}

TEST_F(SelectTeams, TheSameReportAgainBringsItsDialogToTheFrontAndAfterPrintOpensANewOne) {
  AddBigTeam(40, "Giants", 300);
  Glo.TeaSysid = 40;
  runtime::Window* first = choose("Team &Hitting Stats Report", "Hitting Stats Report");
  ASSERT_NE(first, nullptr);
  // Opened second so that the first dialog is no longer in front; otherwise the isActive() check
  // below would prove nothing.
  runtime::Window* other = choose("&Game Statistics Report", "Game Statistics Report");
  ASSERT_NE(other, nullptr);
  MenuItem("Team &Hitting Stats Report")->trigger();
  Settle(20);
  EXPECT_EQ(app::testing::WindowsTitled("Hitting Stats Report").size(), 1u);
  EXPECT_TRUE(first->isActive());
  Click(other, SelectWindow::Cancel);

  // Print: the report runs, held at its first lines, while the item opens a new dialog.
  first->post(runtime::EventCode::Accepted, SelectWindow::Print);
  // The press was posted and not yet handled, so the progress window has to be waited for.
  ASSERT_TRUE(RunUntil([] { return Titled("Printing Hitting Stats") != nullptr; }));
  runtime::Window* progress = Titled("Printing Hitting Stats");
  // Stops the ticks that carry the report on, which keeps it running for as long as the test
  // needs; setTimer(1) below releases it.
  progress->setTimer(0);
  runtime::Window* second = choose("Team &Hitting Stats Report", "Hitting Stats Report");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(Titled("Printing Hitting Stats"), nullptr) << "the first report still prints";
  Click(second, SelectWindow::Print);
  ASSERT_TRUE(
      RunUntil([] { return app::testing::WindowsTitled("Printing Hitting Stats").size() == 2; }));
  progress->setTimer(1);
  ASSERT_TRUE(reportsDone());
  // Two runs of one report for one team leave two files, so the second did not overwrite the
  // first.
  EXPECT_EQ(pdfs().size(), 2);
}

}  // namespace
}  // namespace app::reports

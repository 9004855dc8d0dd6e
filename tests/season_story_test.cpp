// A season as a scorekeeper keeps it, from an empty folder, through the program's own windows
// (offscreen) and nothing but what a person does: menu commands, typed text, keys, button
// presses and answers to the message boxes. Day one enters the season and prints every report;
// day two starts the program again, in a new process on the same folder, and finds it all kept;
// every file passes lkf check.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "app/browse/view_games.h"
#include "app/browse/view_seasons.h"
#include "app/browse/view_team_stats.h"
#include "app/browse/view_teams.h"
#include "app/forms/form_test_support.h"
#include "app/records/game_forms.h"
#include "app/records/season_forms.h"
#include "app/records/team_forms.h"
#include "app/reports/select_team.h"
#include "app/reports/team_reports.h"
#include "platform/ui/list_control.h"
#include "platform/ui/reports/report_test_support.h"

namespace app {
namespace {

using testing::Frame;
using testing::MenuItem;
using testing::RunUntil;
using testing::Settle;
using testing::Titled;
using testing::ToolButton;

// The scorekeeper: what a person does, one call a step.
class Scorekeeper : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerSeasonWindows();
    registerTeamWindows();
    registerGameWindows();
    registerStatsWindows();
    registerReports();
    registerSelectionWindows();
    // The person answers Yes to "set the active season now?", OK to every confirmation.
    responder_.answerMessage = [](const runtime::MessageShown& m) -> int32_t {
      if (m.buttons & runtime::ButtonYes) return runtime::ButtonYes;
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
  }

  // A menu command, and the window it opens.
  runtime::Window* choose(const char* item, const char* title) {
    QAction* a = MenuItem(item);
    EXPECT_NE(a, nullptr) << item;
    if (!a) return nullptr;
    a->trigger();
    EXPECT_TRUE(RunUntil([&] { return Titled(title) != nullptr; }, 20000)) << title;
    Settle(20);
    return Titled(title);
  }
  // A button pressed; when it opens a window titled `opens`, that window.
  runtime::Window* press(runtime::Window* w, int control, const char* opens = nullptr) {
    testing::Click(w, control);
    if (!opens) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return Titled(opens) != nullptr; }, 20000)) << opens;
    Settle(10);
    return Titled(opens);
  }
  // OK on a form, and the form gone.
  void ok(const char* title, int control) {
    runtime::Window* form = Titled(title);
    ASSERT_NE(form, nullptr) << title;
    testing::Click(form, control);
    ASSERT_TRUE(RunUntil([&] { return Titled(title) == nullptr; })) << title << " stays open";
    Settle(20);
  }
  void type(runtime::Window* w, int control, const char* text) {
    testing::TypeInto(w, control, QString::fromUtf8(text));
  }
  // A drop list: the person types the first letters of the entry on it.
  void pick(runtime::Window* w, int control, const char* entry) {
    auto* box = qobject_cast<QComboBox*>(w->controlWidget(control));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    Settle(50);  // the window takes the focus before the keys arrive, as on a desktop
    QTest::keyClicks(box, QString::fromUtf8(entry));
    Settle(100);
    ASSERT_EQ(box->currentText().trimmed().toStdString(), entry);
  }
  std::vector<std::string> rows(runtime::Window* w, int list) { return testing::Rows(w, list); }
  // A figure of the statistics window as shown ("" for a zero).
  static std::string shown(runtime::Window* w, const char* field) {
    return QString::fromStdString(w->text(TeamStatsControl(field))).trimmed().toStdString();
  }
  // The team selection window open now, whichever of the six it is.
  static runtime::Window* selectionWindow() {
    for (int n = 1; n <= 6; ++n)
      if (runtime::Window* w = Titled(reports::Selection(n).title)) return w;
    return nullptr;
  }
  QStringList pdfs() const {
    return QDir(QDir(dir_.path()).filePath("Reports")).entryList({"*.pdf"}, QDir::Files);
  }
};

struct Player {
  const char* first;
  const char* last;
};
struct Line {  // one player's figures in one game
  int player;  // 1-based, as the player drop list offers them (by name)
  int atBats, singles, doubles, homeRuns, walks, putouts;
  const char* innings = nullptr;  // pitched, for the pitcher
};
struct Game {
  const char* date;
  const char* opponent;
  int runsFor, runsAgainst;
  std::vector<Line> lines;
};

const char* const kFolderVariable = "PLATEBOX_STORY_FOLDER";

TEST_F(Scorekeeper, KeepsASeasonPrintsItAndFindsItKeptTheNextDay) {
  StartFrame();

  // The season, set active when the list asks.
  runtime::Window* seasons = choose("&Seasons", "Season Information");
  runtime::Window* form = press(seasons, SeasonsList::Add, "Adding New Season");
  type(form, SeasonForm::Year, "2026");
  type(form, SeasonForm::Description, "Fall Ball");
  ok("Adding New Season", SeasonForm::Ok);
  if (Titled("Set Active Season")) {
    pick(Titled("Set Active Season"), ActiveSeasonForm::Seasons, "2026 Fall Ball");
    ok("Set Active Season", ActiveSeasonForm::Ok);
  } else {
    runtime::Window* active = choose("Set &Active Season", "Set Active Season");
    pick(active, ActiveSeasonForm::Seasons, "2026 Fall Ball");
    ok("Set Active Season", ActiveSeasonForm::Ok);
  }
  EXPECT_EQ(Frame()->statusText(2), "2026 Fall Ball");
  press(seasons, SeasonsList::Close);

  // Two teams.
  runtime::Window* teams = choose("&Teams", "Teams");
  for (auto [name, era] : {std::pair{"Hawks", "9"}, std::pair{"Owls", "7"}}) {
    form = press(teams, TeamsList::Add, "Adding New Team");
    type(form, TeamForm::Name, name);
    type(form, TeamForm::Era, era);
    ok("Adding New Team", TeamForm::Ok);
  }
  EXPECT_EQ(rows(teams, TeamsList::List), (std::vector<std::string>{"Hawks", "Owls"}));

  // Their players, each team chosen in the roster window's drop list.
  const std::map<std::string, std::vector<Player>> players = {
      {"Hawks", {{"Ed", "Ellis"}, {"Al", "Baker"}, {"Sam", "Cole"}}},
      {"Owls", {{"Joe", "Dunn"}, {"Ray", "Evans"}}}};
  runtime::Window* roster = choose("Team &Roster", "Team Roster");
  for (const auto& [team, list] : players) {
    pick(roster, RosterWindow::Teams, team.c_str());
    for (const Player& p : list) {
      form = press(roster, RosterWindow::Add, "Adding New Player");
      type(form, PlayerForm::FirstName, p.first);
      type(form, PlayerForm::LastName, p.last);
      type(form, PlayerForm::City, "Springfield");
      type(form, PlayerForm::State, "il");
      ok("Adding New Player", PlayerForm::Ok);
    }
    EXPECT_EQ(rows(roster, RosterWindow::List).size(), list.size()) << team;
  }

  // The Hawks' games, one a tie, with each game's lines (players by name: Al Baker, Sam Cole,
  // Ed Ellis).
  const std::vector<Game> games = {
      {"09/12/2026",
       "Owls",
       5,
       3,
       {{1, 4, 2, 0, 0, 0, 5}, {2, 3, 0, 1, 1, 1, 2, "9"}, {3, 4, 1, 0, 0, 0, 3}}},
      {"09/19/2026", "Larks", 2, 2, {{1, 3, 1, 0, 0, 1, 4}, {3, 4, 0, 0, 0, 0, 1}}},
      {"09/26/2026", "Jays", 1, 4, {{2, 4, 1, 1, 0, 0, 0, "7"}, {3, 3, 0, 0, 1, 0, 2}}}};
  runtime::Window* gamesWindow = choose("&Games", "Game Information");
  pick(gamesWindow, GamesWindow::Teams, "Hawks");
  for (const Game& g : games) {
    SCOPED_TRACE(g.opponent);
    auto* sheet = qobject_cast<QTabWidget*>(gamesWindow->controlWidget(GamesWindow::Sheet));
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(gamesWindow->controlWidget(GamesWindow::Games), Qt::Key_Home);
    form = press(gamesWindow, GamesWindow::GameAdd, "Adding New Game");
    type(form, GameForm::Date, g.date);
    type(form, GameForm::Opponent, g.opponent);
    type(form, GameForm::RunsFor, std::to_string(g.runsFor).c_str());
    type(form, GameForm::RunsAgainst, std::to_string(g.runsAgainst).c_str());
    ok("Adding New Game", GameForm::Ok);
    // The game's lines on the second tab, Add repeated until the person cancels.
    QTest::keyClick(sheet, Qt::Key_PageDown, Qt::ControlModifier);
    Settle(20);
    runtime::Window* line = press(gamesWindow, GamesWindow::StatsAdd, "Adding Player Stats");
    for (const Line& l : g.lines) {
      ASSERT_TRUE(RunUntil([] {
        runtime::Window* next = Titled("Adding Player Stats");
        return next && next->selection(StatsForm::Player) == 0;
      }));
      line = Titled("Adding Player Stats");
      const char* const names[] = {"Al Baker", "Sam Cole", "Ed Ellis"};
      pick(line, StatsForm::Player, names[l.player - 1]);
      type(line, StatsFieldControl("STS:ATBATS"), std::to_string(l.atBats).c_str());
      type(line, StatsFieldControl("STS:SINGLES"), std::to_string(l.singles).c_str());
      type(line, StatsFieldControl("STS:DOUBLES"), std::to_string(l.doubles).c_str());
      type(line, StatsFieldControl("STS:HOMERUNS"), std::to_string(l.homeRuns).c_str());
      type(line, StatsFieldControl("STS:BBALLS"), std::to_string(l.walks).c_str());
      type(line, StatsFieldControl("STS:PUTOUTS"), std::to_string(l.putouts).c_str());
      if (l.innings) type(line, StatsFieldControl("STS:INNINGSPITCHED"), l.innings);
      testing::Click(line, StatsForm::Ok);
      Settle(20);
    }
    ASSERT_TRUE(RunUntil([] {
      runtime::Window* next = Titled("Adding Player Stats");
      return next && next->selection(StatsForm::Player) == 0;
    }));
    ok("Adding Player Stats", StatsForm::Cancel);
    EXPECT_EQ(rows(gamesWindow, GamesWindow::Stats).size(), g.lines.size());
    QTest::keyClick(sheet, Qt::Key_PageUp, Qt::ControlModifier);
    Settle(10);
  }
  EXPECT_EQ(rows(gamesWindow, GamesWindow::Games),
            (std::vector<std::string>{"09/26/2026", "09/19/2026", "09/12/2026"}));

  // The statistics window totals the season first; the Hawks' figures are then the hand count
  // of their lines: 9 hits (5 singles, 2 doubles, 2 home runs) in 25 at bats, 2 walks.
  ToolButton("Stats")->trigger();
  ASSERT_TRUE(RunUntil([] { return Titled("Team Stats") != nullptr; }, 30000));
  Settle(30);
  runtime::Window* stats = Titled("Team Stats");
  EXPECT_EQ(rows(stats, StatsWindow::List), (std::vector<std::string>{"Hawks", "Owls"}));
  QTest::keyClick(stats->controlWidget(StatsWindow::List), Qt::Key_Home);
  Settle(20);
  const std::map<std::string, std::string> hawks = {
      {"TEA:ATBATS", "25"},  {"TEA:SINGLES", "5"},   {"TEA:DOUBLES", "2"},
      {"TEA:HOMERUNS", "2"}, {"TEA:BBALLS", "2"},    {"TEA:BATAVG", "0.360"},
      {"TEA:GAMESWON", "1"}, {"TEA:GAMESLOST", "1"}, {"TEA:GAMESPLAYED", "3"}};
  for (const auto& [field, figure] : hawks) {
    ASSERT_NE(TeamStatsControl(field), 0) << field;
    EXPECT_EQ(shown(stats, field.c_str()), figure) << field;
  }

  // The six reports, each from the Reports menu through its team selection window.
  const char* const reportItems[] = {"&Game Statistics Report",     "Team &Base Running Report",
                                     "Team &Fielding Stats Report", "Team &Hitting Stats Report",
                                     "Team &Pitching Stats Report", "Team &Roster Report"};
  for (const char* item : reportItems) {
    SCOPED_TRACE(item);
    const int before = pdfs().size();
    MenuItem(item)->trigger();
    runtime::Window* dialog = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (dialog = selectionWindow()) != nullptr; }));
    Settle(10);
    pick(dialog, reports::SelectWindow::Teams, "Hawks");
    press(dialog, reports::SelectWindow::Print);
    ASSERT_TRUE(RunUntil([&] { return pdfs().size() == before + 1; }, 30000))
        << "messages: " << testing::Captions(responder_).size();
    Settle(20);
  }
  std::map<std::string, std::string> printed;  // the whole text of each report, by its heading
  for (const QString& pdf : pdfs()) {
    std::string text;
    for (const std::string& page : runtime::testing::pdfPages(
             QDir(QDir(dir_.path()).filePath("Reports")).filePath(pdf).toStdString()))
      text += page;
    printed[pdf.toStdString()] = text;
  }
  ASSERT_EQ(printed.size(), 6u);
  int withPlayers = 0;
  for (const auto& [file, text] : printed) {
    SCOPED_TRACE(file);
    EXPECT_NE(text.find("2026 Fall Ball"), std::string::npos) << text;
    withPlayers += text.find("Ed Ellis") != std::string::npos;
  }
  EXPECT_GE(withPlayers, 4) << "the roster and the player reports list the Hawks' players";
  bool gameReport = false;
  for (const auto& [file, text] : printed)
    gameReport |= text.find("Hawks Game Stats - 2026 Fall Ball") != std::string::npos &&
                  text.find("Jays") != std::string::npos && text.find("Larks") != std::string::npos;
  EXPECT_TRUE(gameReport);
  CloseFrame();

  // The next day: the program started again, in a new process, on the same folder.
  QProcess dayTwo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kFolderVariable, dir_.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  dayTwo.setProcessEnvironment(env);
  dayTwo.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=Scorekeeper.FindsTheSeasonKeptTheNextDay"});
  ASSERT_TRUE(dayTwo.waitForFinished(120000));
  const std::string out = dayTwo.readAllStandardOutput().toStdString();
  EXPECT_EQ(dayTwo.exitCode(), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

  // Every file passes lkf check.
  for (const char* file :
       {"SEASON.LKF", "TEAMS.LKF", "ROSTER.LKF", "GAMES.LKF", "STATS.LKF", "CONFIG.LKF"}) {
    QProcess check;
    check.start(LKF_PATH, {"check", QDir(dir_.path()).filePath(file)});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << file << ": " << check.readAllStandardOutput().toStdString();
  }
}

// Day two, run by the test above in a process of its own.
TEST_F(Scorekeeper, FindsTheSeasonKeptTheNextDay) {
  const char* folder = std::getenv(kFolderVariable);
  if (!folder) GTEST_SKIP() << "run by KeepsASeasonPrintsItAndFindsItKeptTheNextDay";
  ASSERT_TRUE(QDir::setCurrent(folder));
  StartFrame();
  EXPECT_EQ(Frame()->statusText(2), "2026 Fall Ball");
  runtime::Window* teams = choose("&Teams", "Teams");
  EXPECT_EQ(rows(teams, TeamsList::List), (std::vector<std::string>{"Hawks", "Owls"}));
  runtime::Window* roster = choose("Team &Roster", "Team Roster");
  pick(roster, RosterWindow::Teams, "Hawks");
  EXPECT_EQ(rows(roster, RosterWindow::List),
            (std::vector<std::string>{"Al Baker", "Sam Cole", "Ed Ellis"}));
  runtime::Window* games = choose("&Games", "Game Information");
  pick(games, GamesWindow::Teams, "Hawks");
  EXPECT_EQ(rows(games, GamesWindow::Games),
            (std::vector<std::string>{"09/26/2026", "09/19/2026", "09/12/2026"}));
  ToolButton("Stats")->trigger();
  ASSERT_TRUE(RunUntil([] { return Titled("Team Stats") != nullptr; }, 30000));
  Settle(30);
  runtime::Window* stats = Titled("Team Stats");
  QTest::keyClick(stats->controlWidget(StatsWindow::List), Qt::Key_Home);
  Settle(20);
  EXPECT_EQ(shown(stats, "TEA:ATBATS"), "25") << "a second recount gives the same totals";
  EXPECT_EQ(shown(stats, "TEA:BATAVG"), "0.360");
  CloseFrame();
  QDir::setCurrent(dir_.path());
}

}  // namespace
}  // namespace app

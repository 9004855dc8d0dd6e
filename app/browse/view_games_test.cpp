// The games window with the game form and the per-game form, as a scorekeeper uses it: the
// team's games newest first, the highlighted game's lines below them following every new
// highlight, the forms behind both lists' buttons.
#include "app/browse/view_games.h"

#include <tuple>

#include <QComboBox>
#include <QTabWidget>

#include "app/browse/view_teams.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/records/game_forms.h"
#include "app/records/team_forms.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/dates.h"
#include "platform/ui/list_control.h"

namespace app {
namespace {

using testing::Click;
using testing::RunUntil;
using testing::Settle;
using testing::Shot;
using testing::Titled;
using testing::ToolButton;
using testing::TypeInto;
namespace W = GamesWindow;

// The names matter as well as the numbers: the drop list is in name order, so Down from Hawks
// reaches Owls and Up returns.
constexpr int32_t kHawks = 10, kOwls = 11;

// The result is dereferenced without a test, so month and day must form a real date of 1997.
int32_t Day(int month, int day) { return *runtime::dayNumber(1997, month, day); }

// Gives each test one active season, two teams and three Hawks players, but no games or statistics
// lines: a test adds those itself before it opens the window. The record buffers (GAM, TEA, STS
// and the rest) are global and shared with the windows under test, so a value left in a buffer by
// a helper or a form can still be there later.
class GamesWindowTest : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerGameWindows();
    // Messages are answered by caption, so no test waits on one. A caption without an entry gets
    // the message's default button, or OK when it has none. The map is read when the message
    // appears, so a test may set its answer just before the click that leads to it.
    responder_.answerMessage = [this](const runtime::MessageShown& m) -> int32_t {
      auto it = answers.find(m.caption);
      if (it != answers.end()) return it->second;
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
    FileUse use{FileId::Season, FileId::Teams, FileId::Roster, FileId::Config};
    SEA.SEASYSID = 1, SEA.YEAR = "1997", SEA.DESCRIPTION = "Summer", SEA.FULLDESC = "1997 Summer";
    ASSERT_EQ(dataFile(FileId::Season).add(), 0);
    for (auto [id, name] : {std::pair{kHawks, "Hawks"}, std::pair{kOwls, "Owls"}}) {
      // One buffer serves both teams, so it is cleared before each is filled; otherwise fields of
      // the first could be stored with the second.
      dataFile(FileId::Teams).clear();
      TEA.SEASYSID = 1, TEA.TEASYSID = id, TEA.TEAMNAME = name, TEA.ERACALC = 9;
      ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
    }
    // Ann gets 100, Bob 101 and Cy 102; the tests pass these numbers to addLine().
    int32_t id = 100;
    for (auto [first, last] :
         {std::pair{"Ann", "Abbot"}, std::pair{"Bob", "Baker"}, std::pair{"Cy", "Cole"}}) {
      dataFile(FileId::Roster).clear();
      ROS.TEASYSID = kHawks, ROS.PLASYSID = id++, ROS.FIRSTNAME = first, ROS.LASTNAME = last;
      ROS.FULLNAME = std::string(first) + " " + last;
      ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
    }
    CFG.SEASYSID = 1, CFG.DESCRIPTION = "1997 Summer", CFG.TEASYSID = kHawks;
    ASSERT_EQ(dataFile(FileId::Config).add(), 0);
    // The globals are set by hand to agree with the configuration record just stored, because
    // openWindow() starts the procedure without the frame.
    Glo.SeaSysid = 1;
    Glo.TeaSysid = kHawks;
  }
  // Stores a game directly, without the game form. The outcome is worked out from the runs, as the
  // list shows the stored field: 2 to 4 gives "Lost", 1 to 1 "Tie". The team's won, lost and
  // played counts are not touched, so a test that checks them must set them first.
  void addGame(int32_t id, int32_t team, int32_t date, const char* opponent, int runsFor,
               int runsAgainst) {
    FileUse use{FileId::Games};
    dataFile(FileId::Games).clear();
    GAM.GAMSYSID = id, GAM.TEASYSID = team, GAM.SEASYSID = 1, GAM.DATE = date,
    GAM.OPPONENT = opponent;
    GAM.RUNSFOR = int16_t(runsFor), GAM.RUNSAGAINST = int16_t(runsAgainst), GAM.GAMETYPE = "League";
    GAM.OUTCOME = GameOutcome(runsFor, runsAgainst);
    ASSERT_EQ(dataFile(FileId::Games).add(), 0);
  }
  // Stores a line for a Hawks game. Neither the game nor the player is looked up, so player 0
  // makes a line that belongs to nobody.
  void addLine(int32_t game, int32_t player, int atBats) {
    FileUse use{FileId::Stats};
    dataFile(FileId::Stats).clear();
    STS.GAMSYSID = game, STS.TEASYSID = kHawks, STS.PLASYSID = player, STS.ATBATS = atBats;
    STS.DECISION = "NA";
    ASSERT_EQ(dataFile(FileId::Stats).add(), 0);
  }
  // Looked up by title at each call, and null while the window is not open; the tests use that
  // both to wait for it and to check that it was refused.
  runtime::Window* window() { return Titled("Game Information"); }
  void openWindow() {
    thread = runtime::Start([] { return ViewGames(); });
    ASSERT_TRUE(RunUntil([&] { return window() != nullptr; }));
    Settle(30);
  }
  // Rows count from 1 and columns from 0, so column 1 of the games list is the opponent. Blanks
  // are trimmed at both ends, which lets tests compare numbers without the padding of their
  // pictures.
  std::vector<std::string> column(int list, int col) {
    std::vector<std::string> out;
    for (int r = 1; r <= window()->rowCount(list); ++r)
      out.push_back(
          QString::fromStdString(window()->cellText(list, r, col)).trimmed().toStdString());
    return out;
  }
  // Selection 0 means that no row is highlighted and gives an empty string. The default column, 1,
  // is the opponent in the games list.
  std::string highlighted(int list, int col = 1) {
    int s = window()->selection(list);
    return s ? runtime::clip(window()->cellText(list, s, col)) : std::string();
  }
  // The cast is unchecked, so pass just the two lists, Games or Stats; the widget of Teams is a
  // combo box.
  runtime::ListControl* listOf(int control) {
    return static_cast<runtime::ListControl*>(window()->controlWidget(control));
  }
  void key(int control, int k) {
    QTest::keyClick(listOf(control)->view(), Qt::Key(k));
    Settle(20);
  }
  // The index is the tab's position from 0 (0 games, 1 statistics), not its control number.
  void showTab(int index) {
    qobject_cast<QTabWidget*>(window()->controlWidget(W::Sheet))->setCurrentIndex(index);
    Settle(20);
  }
  // Counts the records of the whole file, whatever game or team they belong to.
  int32_t records(FileId f) {
    FileUse use{f};
    return dataFile(f).records();
  }

  std::map<std::string, int32_t> answers;
  int32_t thread = 0;
};

TEST_F(GamesWindowTest, TheGamesButtonOpensItOnceAndWithoutAnActiveSeasonItRefuses) {
  StartFrame();
  // Without a season the procedure must stop at its message, before a window exists. The season is
  // then put back to show that the same button works.
  Glo.SeaSysid = 0;
  ToolButton("Games")->trigger();
  Settle(30);
  ASSERT_EQ(responder_.messages.size(), 1u);
  EXPECT_EQ(responder_.messages[0].caption, "No Active Season Set");
  EXPECT_EQ(responder_.messages[0].text,
            "Set the Active Season Before Adding Games to the Database.");
  EXPECT_EQ(window(), nullptr);
  Glo.SeaSysid = 1;
  ToolButton("Games")->trigger();
  ASSERT_TRUE(RunUntil([&] { return window() != nullptr; }));
  Settle(20);
  // A second press while the window is open must leave one window and one entry for the procedure.
  ToolButton("Games")->trigger();
  Settle(20);
  EXPECT_EQ(testing::WindowsTitled("Game Information").size(), 1u);
  EXPECT_EQ(testing::Listed("ViewGames"), 1);
  EXPECT_EQ(window()->focus(), W::Teams);
  EXPECT_EQ(window()->items(W::Teams), (std::vector<std::string>{"Hawks", "Owls"}));
  // GamesWindowDesc() disables Print while "GameStatsRpt" is not registered, as is the case here.
  EXPECT_FALSE(window()->enabled(W::Print));
  CloseFrame();
}

// With no game listed the second tab names none: it keeps its own name, also after a team with
// games was shown (whose game the GAMES buffer still holds).
TEST_F(GamesWindowTest, ATeamWithoutGamesShowsBothListsEmptyAndOnlyAdd) {
  // The one game belongs to Owls, so the window opens on Hawks with nothing to list, and there is
  // a game to visit and come back from.
  addGame(1, kOwls, Day(6, 28), "Jays", 3, 0);
  openWindow();
  Shot(window(), "games-empty");
  EXPECT_EQ(window()->rowCount(W::Games), 0);
  EXPECT_EQ(window()->rowCount(W::Stats), 0);
  EXPECT_EQ(window()->text(W::GamesTab), "Hawks Game Information");
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats");
  // Change and Delete need a row to act on. Both Add buttons stay enabled, the statistics one even
  // though no game is listed.
  for (int b : {W::GameChange, W::GameDelete, W::StatsChange, W::StatsDelete})
    EXPECT_FALSE(window()->enabled(b));
  for (int b : {W::GameAdd, W::StatsAdd}) EXPECT_TRUE(window()->enabled(b));
  QTest::keyClick(window()->controlWidget(W::Teams), Qt::Key_Down);
  // The choice reaches the global through the event loop, so wait for the global before letting
  // the lists settle.
  ASSERT_TRUE(RunUntil([&] { return Glo.TeaSysid == kOwls; }));
  Settle(20);
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Jays on 06/28/1997");
  QTest::keyClick(window()->controlWidget(W::Teams), Qt::Key_Up);
  ASSERT_TRUE(RunUntil([&] { return Glo.TeaSysid == kHawks; }));
  Settle(20);
  EXPECT_EQ(window()->rowCount(W::Games), 0);
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats");
  Shot(window(), "games-empty-after-another-team");
}

TEST_F(GamesWindowTest, TheStatisticsFollowTheHighlightedGame) {
  // The identifiers are not in date order on purpose: newest first gives 2, 1, 3, which neither
  // the order of adding nor the identifiers alone would give. Game 4 has the latest date and must
  // still be left out.
  addGame(1, kHawks, Day(6, 14), "Eagles", 5, 3);
  addGame(2, kHawks, Day(6, 21), "Larks", 2, 4);
  addGame(3, kHawks, Day(6, 14), "Wrens", 1, 1);  // the same day as game 1: after it by id
  addGame(4, kOwls, Day(6, 28), "Jays", 3, 0);    // another team's
  addLine(1, 100, 4);
  addLine(1, 101, 3);
  addLine(2, 102, 2);
  addLine(3, 0, 1);  // a line without a player
  openWindow();
  EXPECT_EQ(column(W::Games, 1), (std::vector<std::string>{"Larks", "Eagles", "Wrens"}));
  EXPECT_EQ(column(W::Games, 0),
            (std::vector<std::string>{"06/21/1997", "06/14/1997", "06/14/1997"}));
  // From the runs 2 to 4, 5 to 3 and 1 to 1, in the order listed.
  EXPECT_EQ(column(W::Games, 2), (std::vector<std::string>{"Lost", "Won", "Tie"}));
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Larks on 06/21/1997");
  // The newest game is highlighted on opening, so the lines are those of game 2: player 102 alone.
  EXPECT_EQ(column(W::Stats, 0), (std::vector<std::string>{"Cy Cole"}));
  key(W::Games, Qt::Key_Down);
  EXPECT_EQ(highlighted(W::Games), "Eagles");
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Eagles on 06/14/1997");
  EXPECT_EQ(column(W::Stats, 0), (std::vector<std::string>{"Ann Abbot", "Bob Baker"}));
  EXPECT_EQ(column(W::Stats, 1), (std::vector<std::string>{"4", "3"}));
  key(W::Games, Qt::Key_Down);
  // Game 3 has one line, for player 0. No roster record matches it, yet the line is listed with a
  // blank name and its one time at bat.
  EXPECT_EQ(column(W::Stats, 0), (std::vector<std::string>{""}));  // nobody's line
  EXPECT_EQ(column(W::Stats, 1), (std::vector<std::string>{"1"}));
  showTab(1);
  Shot(window(), "games-stats");
  // Typing in the statistics list stays at the game's first line.
  key(W::Stats, Qt::Key_5);
  EXPECT_EQ(column(W::Stats, 1), (std::vector<std::string>{"1"}));
  showTab(0);
  Shot(window(), "games-list");
  // Another team chosen: its games, and the statistics of its newest.
  QTest::keyClick(window()->controlWidget(W::Teams), Qt::Key_Down);
  Settle(30);
  EXPECT_EQ(Glo.TeaSysid, kOwls);
  EXPECT_EQ(column(W::Games, 1), (std::vector<std::string>{"Jays"}));
  EXPECT_EQ(window()->text(W::GamesTab), "Owls Game Information");
  // The Owls game is highlighted but has no lines; none of the Hawks lines may remain.
  EXPECT_EQ(window()->rowCount(W::Stats), 0);
}

// The games window follows the teams wherever they change: a team added in the teams window
// (which selects it) or renamed by another station shows in its drop list when the window is
// back in front; both tabs name the team shown and its highlighted game.
TEST_F(GamesWindowTest, TheGamesWindowFollowsTeamsAddedOrRenamedElsewhere) {
  addGame(1, kHawks, Day(6, 14), "Wrens", 5, 3);
  addGame(2, kOwls, Day(6, 21), "Jays", 3, 0);
  // The fixture registers just the games window; the Teams button needs this one as well.
  registerTeamWindows();
  StartFrame();
  ToolButton("Games")->trigger();
  ASSERT_TRUE(RunUntil([&] { return window() != nullptr; }));
  Settle(20);
  ASSERT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Wrens on 06/14/1997");
  ToolButton("Teams")->trigger();
  ASSERT_TRUE(RunUntil([] { return Titled("Teams") != nullptr; }));
  Settle(20);
  Click(Titled("Teams"), TeamsList::Add);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Team") != nullptr; }));
  // Larks falls between Hawks and Owls by name, so the refilled list shows whether it is sorted
  // and not merely extended.
  TypeInto(Titled("Adding New Team"), TeamForm::Name, "Larks");
  TypeInto(Titled("Adding New Team"), TeamForm::Era, "9");
  Click(Titled("Adding New Team"), TeamForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Team") == nullptr; }));
  Settle(20);
  // Saving the new team has selected it. Its identifier is given by the program, so the test
  // checks just that it is no longer that of Hawks.
  const int32_t larks = Glo.TeaSysid;
  ASSERT_NE(larks, kHawks);

  // Posts the focus event besides activating the window, so that the refill in gainedFocus() does
  // not depend on activation alone to bring the event.
  auto backToGames = [&] {
    window()->activate();
    window()->post(runtime::EventCode::GainFocus);
    Settle(30);
  };
  backToGames();
  EXPECT_EQ(window()->items(W::Teams), (std::vector<std::string>{"Hawks", "Larks", "Owls"}));
  EXPECT_EQ(window()->text(W::Teams), "Larks");
  EXPECT_EQ(window()->text(W::GamesTab), "Larks Game Information");
  EXPECT_EQ(window()->rowCount(W::Games), 0);
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats");

  // Hawks chosen again: its game, named on the second tab.
  auto* box = qobject_cast<QComboBox*>(window()->controlWidget(W::Teams));
  ASSERT_NE(box, nullptr);
  // Setting the index from code does not make a combo box emit activated, which Qt keeps for the
  // user's own choice, so the test emits it to have the team accepted.
  box->setCurrentIndex(box->findText("Hawks"));
  emit box->activated(box->findText("Hawks"));
  Settle(30);
  EXPECT_EQ(Glo.TeaSysid, kHawks);
  EXPECT_EQ(window()->text(W::GamesTab), "Hawks Game Information");
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Wrens on 06/14/1997");

  // Another station renames Owls.
  {
    FileUse use{FileId::Teams};
    // Empties the buffer, sets the key field and fetches, so that the rewrite changes the name and
    // keeps the other stored fields. It also leaves Owls in the shared buffer while the window
    // must go on showing Hawks.
    TEA = {};
    TEA.TEASYSID = kOwls;
    ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    TEA.TEAMNAME = "Barn Owls";
    ASSERT_EQ(dataFile(FileId::Teams).rewrite(), 0);
  }
  backToGames();
  // "Barn Owls" now sorts first and pushes Hawks from the first place to the second. The list must
  // still show Hawks, so the selection has to follow the team and not its position.
  EXPECT_EQ(window()->items(W::Teams), (std::vector<std::string>{"Barn Owls", "Hawks", "Larks"}));
  EXPECT_EQ(window()->text(W::Teams), "Hawks");
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Wrens on 06/14/1997");
  Shot(window(), "games-follows-teams");
  CloseFrame();
}

TEST_F(GamesWindowTest, TypingADigitInTheGamesListShowsTheOldestGames) {
  // Game i is played i days after April 1: Team 1 on April 2, Team 30 on May 1. Added oldest
  // first, they are listed from Team 30 down.
  for (int i = 1; i <= 30; ++i)
    addGame(i, kHawks, Day(4, 1) + i, ("Team " + std::to_string(i)).c_str(), i % 7, 3);
  openWindow();
  // With all 30 games on one page the jump to the last page would prove nothing.
  ASSERT_LT(window()->visibleRows(W::Games), 30);
  EXPECT_EQ(highlighted(W::Games), "Team 30");
  // The digit is no row number: 7 leads to the oldest game, not to the seventh.
  QTest::keyClicks(listOf(W::Games)->view(), "7");
  Settle(30);
  EXPECT_EQ(highlighted(W::Games), "Team 1");  // the last page, its last row
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Team 1 on 04/02/1997");
}

TEST_F(GamesWindowTest, DeletingTheHighlightedGameTakesItsLinesAndHighlightsTheNext) {
  addGame(1, kHawks, Day(6, 14), "Eagles", 5, 3);
  addGame(2, kHawks, Day(6, 21), "Larks", 2, 4);
  addLine(1, 100, 4);
  addLine(2, 101, 3);
  addLine(2, 0, 2);
  {
    FileUse use{FileId::Teams};
    TEA.TEASYSID = kHawks;
    ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    // addGame() leaves the team's counts alone, so they are set here to match the two games: 5 to
    // 3 won, 2 to 4 lost.
    TEA.GAMESWON = 1, TEA.GAMESLOST = 1, TEA.GAMESPLAYED = 2;
    ASSERT_EQ(dataFile(FileId::Teams).rewrite(), 0);
  }
  openWindow();
  ASSERT_EQ(highlighted(W::Games), "Larks");
  Click(window(), W::GameDelete);
  ASSERT_TRUE(RunUntil([] { return Titled("Deleting Game Record") != nullptr; }));
  Shot(Titled("Deleting Game Record"), "game-delete");
  // Must be set before OK is clicked, since the form asks for confirmation then and would
  // otherwise get the default button.
  answers["Confirm Delete"] = runtime::ButtonYes;
  Click(Titled("Deleting Game Record"), GameForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Deleting Game Record") == nullptr; }));
  Settle(30);
  EXPECT_EQ(column(W::Games, 1), (std::vector<std::string>{"Eagles"}));
  EXPECT_EQ(highlighted(W::Games), "Eagles");
  EXPECT_EQ(column(W::Stats, 0), (std::vector<std::string>{"Ann Abbot"}));
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Eagles on 06/14/1997");
  // Both lines of the deleted game are gone, the one without a player too; of three lines, the one
  // for Eagles is left.
  EXPECT_EQ(records(FileId::Stats), 1);
  FileUse use{FileId::Teams};
  // Fetched again by key, so that the counts checked are the stored ones and not what the buffer
  // happens to hold. Taking the loss away turns 1 won, 1 lost of 2 into 1 won, 0 lost of 1.
  TEA.TEASYSID = kHawks;
  ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
  EXPECT_EQ(TEA.GAMESWON, 1);
  EXPECT_EQ(TEA.GAMESLOST, 0);
  EXPECT_EQ(TEA.GAMESPLAYED, 1);
}

TEST_F(GamesWindowTest, AGameAddedShowsHighlightedAndItsLinesAreAddedOneAfterAnother) {
  openWindow();
  Click(window(), W::GameAdd);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Game") != nullptr; }));
  runtime::Window* form = Titled("Adding New Game");
  TypeInto(form, GameForm::Date, "06/14/1997");
  TypeInto(form, GameForm::Opponent, "Eagles");
  TypeInto(form, GameForm::RunsFor, "6");
  TypeInto(form, GameForm::RunsAgainst, "2");
  Shot(form, "game-add");
  Click(form, GameForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Game") == nullptr; }));
  Settle(30);
  // The new game is highlighted and the second tab already names it, because afterButton()
  // refreshes the window after GameAdd. The lines added below therefore belong to this game.
  EXPECT_EQ(highlighted(W::Games), "Eagles");
  EXPECT_EQ(window()->text(W::StatsTab), "Player Stats Vs. Eagles on 06/14/1997");
  showTab(1);
  // Add opens the form again after each line saved, until it is cancelled.
  Click(window(), W::StatsAdd);
  for (int player = 1; player <= 2; ++player) {
    ASSERT_TRUE(RunUntil([] { return Titled("Adding Player Stats") != nullptr; }));
    Settle(20);
    runtime::Window* line = Titled("Adding Player Stats");
    EXPECT_EQ(line->text(StatsForm::Tab), "Player Stats - Hawks vs. Eagles on 06/14/1997");
    // Rows count from 1 in name order: 1 is Ann, 2 is Bob. The Accepted event is posted to tell
    // the form of the choice, as a user's pick would.
    line->setSelection(StatsForm::Player, player);
    line->post(runtime::Event(runtime::EventCode::Accepted, StatsForm::Player));
    Settle(10);
    // Gives Ann 3 and Bob 4, different values that show below whether each line went to its own
    // player.
    TypeInto(line, StatsFieldControl("STS:ATBATS"), QString::number(player + 2));
    if (player == 1) Shot(line, "stats-add");
    Click(line, StatsForm::Ok);
    // Saved, and the form open again for the next player.
    ASSERT_TRUE(RunUntil([&] { return records(FileId::Stats) == player; }));
    // The title alone does not tell the reopened form from the one just saved; a player selection
    // of 0 marks the fresh one.
    ASSERT_TRUE(RunUntil([] {
      runtime::Window* next = Titled("Adding Player Stats");
      return next && next->selection(StatsForm::Player) == 0;
    }));
  }
  Click(Titled("Adding Player Stats"), StatsForm::Cancel);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding Player Stats") == nullptr; }));
  // A form opened again would come through a posted event, so time is allowed for it before
  // checking that Cancel really ended the series.
  Settle(40);
  EXPECT_EQ(Titled("Adding Player Stats"), nullptr);
  EXPECT_EQ(column(W::Stats, 0), (std::vector<std::string>{"Ann Abbot", "Bob Baker"}));
  EXPECT_EQ(column(W::Stats, 1), (std::vector<std::string>{"3", "4"}));
  Shot(window(), "games-stats-added");
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A scorekeeper's evening in the real frame: three games of one team (one a tie), five players'
// lines for each, a score changed, a game deleted with its lines; the team's record follows.
TEST_F(GamesWindowTest, AnEveningOfScorekeepingKeepsTheTeamsRecord) {
  {
    // Adds players 103 and 104 to the fixture's three, for the five lines entered per game.
    FileUse use{FileId::Roster};
    for (auto [id, first, last] : {std::tuple{103, "Di", "Dunn"}, std::tuple{104, "Ed", "Egan"}}) {
      dataFile(FileId::Roster).clear();
      ROS.TEASYSID = kHawks, ROS.PLASYSID = id, ROS.FIRSTNAME = first, ROS.LASTNAME = last;
      ROS.FULLNAME = std::string(first) + " " + last;
      ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
    }
  }
  StartFrame();
  ToolButton("Games")->trigger();
  ASSERT_TRUE(RunUntil([&] { return window() != nullptr; }));
  Settle(30);
  struct Game {
    const char* date;
    const char* opponent;
    int runsFor, runsAgainst;
  };
  // A win, a tie and a loss, in date order, so that each game added goes to the top of the list.
  for (Game g : {Game{"06/14/1997", "Eagles", 5, 3}, Game{"06/21/1997", "Larks", 2, 2},
                 Game{"06/28/1997", "Jays", 1, 4}}) {
    // Names the opponent in any failure inside the loop, since the three rounds run the same
    // lines.
    SCOPED_TRACE(g.opponent);
    showTab(0);
    Click(window(), W::GameAdd);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding New Game") != nullptr; }));
    runtime::Window* form = Titled("Adding New Game");
    TypeInto(form, GameForm::Date, g.date);
    TypeInto(form, GameForm::Opponent, g.opponent);
    TypeInto(form, GameForm::RunsFor, QString::number(g.runsFor));
    TypeInto(form, GameForm::RunsAgainst, QString::number(g.runsAgainst));
    Click(form, GameForm::Ok);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding New Game") == nullptr; }));
    Settle(30);
    ASSERT_EQ(highlighted(W::Games), g.opponent);
    showTab(1);
    // The count covers all games: it stands at 0, 5 and 10 as the three rounds begin, so each
    // saved line is measured from here.
    const int32_t before = records(FileId::Stats);
    Click(window(), W::StatsAdd);
    for (int player = 1; player <= 5; ++player) {
      // Waits for an empty form each time round, so that a player is never chosen in the form
      // still being saved.
      ASSERT_TRUE(RunUntil([] {
        runtime::Window* next = Titled("Adding Player Stats");
        return next && next->selection(StatsForm::Player) == 0;
      }));
      runtime::Window* line = Titled("Adding Player Stats");
      line->setSelection(StatsForm::Player, player);
      line->post(runtime::Event(runtime::EventCode::Accepted, StatsForm::Player));
      Settle(10);
      TypeInto(line, StatsFieldControl("STS:ATBATS"), "4");
      // Singles run 1, 2, 0, 1, 2 over the five players, within the 4 times at bat.
      TypeInto(line, StatsFieldControl("STS:SINGLES"), QString::number(player % 3));
      Click(line, StatsForm::Ok);
      ASSERT_TRUE(RunUntil([&] { return records(FileId::Stats) == before + player; }));
    }
    // The fifth save opens the form once more; it has to be cancelled before the window can be
    // used for the next game.
    ASSERT_TRUE(RunUntil([] {
      runtime::Window* next = Titled("Adding Player Stats");
      return next && next->selection(StatsForm::Player) == 0;
    }));
    Click(Titled("Adding Player Stats"), StatsForm::Cancel);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding Player Stats") == nullptr; }));
    Settle(30);
    EXPECT_EQ(window()->rowCount(W::Stats), 5);
  }
  // Reads the team from the file at each call, so it sees what the forms stored. The fetch is
  // checked with EXPECT because ASSERT returns without a value, which a function returning a
  // string cannot do.
  auto record = [&] {
    FileUse use{FileId::Teams};
    TEA.TEASYSID = kHawks;
    EXPECT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    return std::to_string(TEA.GAMESWON) + "-" + std::to_string(TEA.GAMESLOST) + " of " +
           std::to_string(TEA.GAMESPLAYED) + " " + TEA.WINLOSSPCT.value().toString();
  };
  // The tie counts as played but not in the percentage: 1 win in 2 decided games is 0.500, where 1
  // in 3 would be 0.333.
  EXPECT_EQ(record(), "1-1 of 3 0.500");
  showTab(0);
  Shot(window(), "evening-games");
  EXPECT_EQ(column(W::Games, 1), (std::vector<std::string>{"Jays", "Larks", "Eagles"}));
  // The loss to the Jays was a win after all.
  ASSERT_EQ(highlighted(W::Games), "Jays");
  Click(window(), W::GameChange);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Game Record") != nullptr; }));
  // Just the runs scored are changed, making 6 to 4. The old loss must be taken off as the win is
  // added: 1-1 becomes 2-0, still of 3 games.
  TypeInto(Titled("Changing Game Record"), GameForm::RunsFor, "6");
  Click(Titled("Changing Game Record"), GameForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Game Record") == nullptr; }));
  Settle(30);
  EXPECT_EQ(highlighted(W::Games, 2), "Won");
  EXPECT_EQ(record(), "2-0 of 3 1.000");
  // The tie deleted with its five lines.
  key(W::Games, Qt::Key_Down);
  ASSERT_EQ(highlighted(W::Games), "Larks");
  Click(window(), W::GameDelete);
  ASSERT_TRUE(RunUntil([] { return Titled("Deleting Game Record") != nullptr; }));
  answers["Confirm Delete"] = runtime::ButtonYes;
  Click(Titled("Deleting Game Record"), GameForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Deleting Game Record") == nullptr; }));
  Settle(30);
  EXPECT_EQ(column(W::Games, 1), (std::vector<std::string>{"Jays", "Eagles"}));
  // Three games of five lines made 15; the tie takes its five with it.
  EXPECT_EQ(records(FileId::Stats), 10);
  // Deleting the tie lowers the games played from 3 to 2 and leaves wins, losses and percentage as
  // they were.
  EXPECT_EQ(record(), "2-0 of 2 1.000");
  // The highlight has moved to one of the remaining games, and each of those has five lines.
  EXPECT_EQ(window()->rowCount(W::Stats), 5);
  CloseFrame();
}

}  // namespace
}  // namespace app

#include "app/browse/view_games.h"

#include "app/browse/team_window.h"
#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_controls.h"
#include "app/records/game_forms.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/runtime/picture.h"
#include "platform/ui/window.h"

namespace app {

using runtime::ControlDesc;
using runtime::ControlType;
using runtime::Event;
using runtime::EventCode;
using runtime::Value;

namespace {

runtime::WindowDesc GamesWindowDesc() {
  using namespace GamesWindow;
  runtime::WindowDesc d = browse::ListWindowDesc("Game Information", {0, 0, 332, 198});
  ControlDesc teams = forms::Control(Teams, ControlType::DropList, "", {36, 4, 112, 14},
                                     "Select the team to view records of");
  teams.format = "100L(2)@s25@";
  d.controls.push_back(teams);
  ControlDesc prompt = forms::Control(TeamPrompt, ControlType::Prompt, "Team:", {6, 6, 28, 10});
  prompt.labels = Teams;  // numbered after the drop list it names
  d.controls.push_back(prompt);
  d.controls.push_back(forms::Control(Sheet, ControlType::Sheet, "", {4, 22, 324, 152}));
  // Each tab: its list, and its Add, Change and Delete in a row under the list.
  d.controls.push_back(
      forms::Control(GamesTab, ControlType::Tab, "Game Information", {}, {}, Sheet));
  d.controls.push_back(browse::ListControl(
      Games, {10, 42, 312, 106},
      "50C|~Date~@d2b@105L(2)|~Opponent~C(0)@s25@35L(8)|~Outcome~C(0)@s4@[31L(10)|~For~C(0)@n2b@"
      "10L(3)|~Against~C(0)@n2b@](60)|~Runs Scored~45L(2)~Game Type~C(0)@s10@",
      "Browsing Records", GamesTab));
  browse::AddEditButtons(d,
                         {GameAdd, GameChange, GameDelete, "Add New Game",
                          "Change Highlighted Game Record", "Delete Highlighted Game"},
                         10, 152, browse::Along::Row, GamesTab);
  d.controls.push_back(forms::Control(StatsTab, ControlType::Tab, "Player Stats", {}, {}, Sheet));
  d.controls.push_back(browse::ListControl(
      Stats, {10, 42, 312, 106},
      "126L(2)|~Players~C(0)@s30@[22L(2)|~AB~C(0)@n4b@22L(2)|~1B~C(0)@n4b@22L(2)|~2B~C(0)@n4b@"
      "22L(2)|~3B~C(0)@n4b@22L(2)|~HR~C(0)@n4b@22L(2)|~BB~C(0)@n4b@22L(2)|~SO~C(0)@n4b@"
      "22L(2)|~HBP~C(0)@n4b@22L(2)|~SAC~C(0)@n4b@22L(2)|~SB~C(0)@n4b@22L(2)|~RBI~C(0)@n4b@"
      "22L(2)~Runs~C(0)@n4b@]|~Game Stats~S(110)",
      "Browsing Records", StatsTab));
  browse::AddEditButtons(d,
                         {StatsAdd, StatsChange, StatsDelete, "Add Player Stats",
                          "Change Player Stats", "Delete Highlighted Player Stats"},
                         10, 152, browse::Along::Row, StatsTab);
  // Print, Close and Help in a row under the sheet. Print starts the game report, and stays
  // disabled until the report is registered.
  ControlDesc print =
      browse::ListButton(Print, "Print", {164, 178, 52, 15}, "Print Game Stats Report", "Print");
  print.disabled = !isRegistered("GameStatsRpt");
  d.controls.push_back(print);
  browse::AddHelpAndClose(d, Help, {276, 178, 52, 15}, Close, {220, 178, 52, 15},
                          "Close Game File");
  return d;
}

// The highlighted game's id in the GAMES buffer: the statistics list's range value.
browse::Variable HighlightedGame() {
  return browse::Variable{[] { return Value(int64_t{GAM.GAMSYSID}); },
                          [](const Value& v) { GAM.GAMSYSID = int32_t(runtime::toInteger(v)); }};
}

}  // namespace

browse::BrowseDefinition GamesBrowse() {
  using namespace GamesWindow;
  browse::BrowseDefinition b;
  b.procedure = "ViewGames";
  b.caption = "View games played";
  b.helpTopic = "~Game_Information";
  b.layoutStamp = "712664401883";
  b.layoutControls = 16;
  b.closeButton = Close;
  b.helpButton = Help;
  b.files = {FileId::Config, FileId::Games, FileId::Roster, FileId::Stats, FileId::Teams};
  b.window = GamesWindowDesc();
  b.needsActiveSeason = "Set the Active Season Before Adding Games to the Database.";

  // The selected team's games, newest first, each read with its team.
  browse::ListDefinition games;
  games.file = FileId::Games;
  games.key = GamKey::DATEKEY;
  games.range = browse::Range{"GAM:TEASYSID", browse::GlobalVariable(Glo.TeaSysid)};
  games.filter = "GAM:TeaSysid = Glo:TeaSysid";
  games.shown = {"GAM:DATE",    "GAM:OPPONENT",    "GAM:OUTCOME",
                 "GAM:RUNSFOR", "GAM:RUNSAGAINST", "GAM:GAMETYPE"};
  games.carried = {"GAM:TEASYSID", "TEA:GAMESWON", "GAM:GAMSYSID", "TEA:TEASYSID"};
  games.join = browse::ListDefinition::Join{FileId::Teams, "GAM:TEASYSID", TeaKey::TEASYSIDKEY};
  games.updateForm = [] { return UpdateGames(); };
  games.list = Games, games.add = GameAdd, games.change = GameChange, games.remove = GameDelete;
  games.fileName = "Games";

  // The highlighted game's lines, each read with its player.
  browse::ListDefinition stats;
  stats.file = FileId::Stats;
  stats.key = StsKey::GAMSYSIDKEY;
  stats.range = browse::Range{"STS:GAMSYSID", HighlightedGame()};
  stats.resetName = "BRW9::Sort1:Reset:GAM:GamSysid";
  stats.filter = "STS:GamSysid = BRW9::Sort1:Reset:GAM:GamSysid";
  stats.shown = {"ROS:FULLNAME",    "STS:ATBATS", "STS:SINGLES",    "STS:DOUBLES", "STS:TRIPLES",
                 "STS:HOMERUNS",    "STS:BBALLS", "STS:STRIKEOUTS", "STS:HITBP",   "STS:SAC",
                 "STS:STOLENBASES", "STS:RBI",    "STS:RUNS"};
  stats.carried = {"STS:GAMSYSID", "ROS:PLASYSID"};
  stats.join = browse::ListDefinition::Join{FileId::Roster, "STS:PLASYSID", RosKey::PLASYSIDKEY};
  stats.updateForm = [] { return UpdateStats(); };
  stats.list = Stats, stats.add = StatsAdd, stats.change = StatsChange, stats.remove = StatsDelete;
  stats.fileName = "Stats";
  b.lists = {games, stats};

  b.focusOnOpen = Teams;
  return b;
}

namespace {

// The games window: the team drop list above the two lists, kept current together.
class GamesListWindow : public browse::TeamListWindow {
 public:
  GamesListWindow()
      : TeamListWindow(GamesBrowse(), GamesWindow::Teams, GamesWindow::Print, GamesWindow::Sheet,
                       "GameStatsRpt") {}

 protected:
  // RefreshWindow of this window: the games list first, which leaves the highlighted game in
  // the GAMES buffer, then the statistics list, which is rebuilt when that game is not the one
  // its page was built for.
  void refreshWindow() override {
    using namespace GamesWindow;
    runtime::Window& w = window();
    if (w.validating()) return;
    for (const auto& l : lists())
      if (!l->failed()) l->SelectSort();
    w.setText(GamesTab, teamShown() + " Game Information");
    // The second tab names the highlighted game; with no game listed (a team without games) it
    // keeps its own name, "Player Stats", rather than name no game (or one of another team's
    // that the GAMES buffer still holds).
    if (w.rowCount(Games) == 0)
      w.setText(StatsTab, "Player Stats");
    else
      w.setText(StatsTab, "Player Stats Vs. " + GAM.OPPONENT.clipped() + " on " +
                              runtime::clip(runtime::formatValue("d2b", Value(int64_t{GAM.DATE}))));
    for (const auto& l : lists()) w.setThumb(l->definition().list, l->thumb());
    w.display();
    state().forceRefresh = false;
  }

  runtime::Procedure afterButton(browse::BrowseList&, int button) override {
    using namespace GamesWindow;
    // A game added or deleted moves the highlight: the statistics follow it at once.
    if (button == GameAdd || button == GameDelete) {
      state().forceRefresh = true;
      refreshWindow();
    }
    // Add opens the form again for the next player until it is cancelled.
    if (button == StatsAdd && state().response == Resp::Completed)
      window().post(Event(EventCode::Accepted, StatsAdd));
    co_return;
  }
};

}  // namespace

runtime::Procedure ViewGames() {
  GamesListWindow window;
  co_await window.run();
}

void registerGameWindows() {
  registerProcedure("ViewGames", [] { return ViewGames(); });
}

}  // namespace app

#include "app/browse/view_games.h"

#include <memory>
#include <optional>

#include "app/browse/team_drop_list.h"
#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_controls.h"
#include "app/records/game_forms.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/runtime/picture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace app {

using forms::Button;
using forms::Control;
using runtime::ControlDesc;
using runtime::ControlType;
using runtime::Event;
using runtime::EventCode;
using runtime::Value;

namespace {

// A control on a tab, its tip also its status-line hint.
ControlDesc On(ControlDesc c, int parent) {
  c.parent = parent;
  c.hint = c.tip;
  return c;
}

runtime::WindowDesc GamesWindowDesc() {
  using namespace GamesWindow;
  runtime::WindowDesc d;
  d.kind = runtime::WindowKind::MdiChild;
  d.title = "Game Information";
  d.at = {0, 0, 332, 198};
  ControlDesc teams = Control(Teams, ControlType::DropList, "", {36, 4, 112, 14},
                              "Select the team to view records of");
  teams.format = "100L(2)@s25@";
  d.controls.push_back(teams);
  d.controls.push_back(Control(TeamPrompt, ControlType::Prompt, "Team:", {6, 6, 28, 10}));
  d.controls.push_back(Control(Sheet, ControlType::Sheet, "", {4, 22, 324, 152}));
  d.controls.push_back(Control(GamesTab, ControlType::Tab, "Game Information", {}, {}, Sheet));
  ControlDesc games =
      On(Control(Games, ControlType::List, "", {10, 42, 312, 106}, "Browsing Records"), GamesTab);
  games.format =
      "50C|~Date~@d2b@105L(2)|~Opponent~C(0)@s25@35L(8)|~Outcome~C(0)@s4@[31L(10)|~For~C(0)@n2b@"
      "10L(3)|~Against~"
      "C(0)@n2b@](60)|~Runs Scored~45L(2)~Game Type~C(0)@s10@";
  d.controls.push_back(games);
  // Each tab's buttons in a row under its list.
  d.controls.push_back(
      On(Button(GameAdd, "&Add", {10, 152, 52, 15}, "Add New Game", "Insert"), GamesTab));
  d.controls.push_back(On(
      Button(GameChange, "&Change", {66, 152, 52, 15}, "Change Highlighted Game Record", "Change"),
      GamesTab));
  d.controls.push_back(
      On(Button(GameDelete, "&Delete", {122, 152, 52, 15}, "Delete Highlighted Game", "Delete"),
         GamesTab));
  d.controls.push_back(Control(StatsTab, ControlType::Tab, "Player Stats", {}, {}, Sheet));
  ControlDesc stats =
      On(Control(Stats, ControlType::List, "", {10, 42, 312, 106}, "Browsing Records"), StatsTab);
  stats.format =
      "126L(2)|~Players~C(0)@s30@[22L(2)|~AB~C(0)@n4b@22L(2)|~1B~C(0)@n4b@22L(2)|~2B~C(0)@n4b@22L("
      "2)|~3B~C(0)@n4b@"
      "22L(2)|~HR~C(0)@n4b@22L(2)|~BB~C(0)@n4b@22L(2)|~SO~C(0)@n4b@22L(2)|~HBP~C(0)@n4b@22L(2)|~"
      "SAC~C(0)@n4b@22L(2)|"
      "~SB~C(0)@n4b@22L(2)|~RBI~C(0)@n4b@22L(2)~Runs~C(0)@n4b@]|~Game Stats~S(110)";
  d.controls.push_back(stats);
  d.controls.push_back(
      On(Button(StatsAdd, "&Add", {10, 152, 52, 15}, "Add Player Stats", "Insert"), StatsTab));
  d.controls.push_back(
      On(Button(StatsChange, "&Change", {66, 152, 52, 15}, "Change Player Stats", "Change"),
         StatsTab));
  d.controls.push_back(On(Button(StatsDelete, "&Delete", {122, 152, 52, 15},
                                 "Delete Highlighted Player Stats", "Delete"),
                          StatsTab));
  // Print, Close and Help in a row under the sheet. Print starts the game report, and stays
  // disabled until the report is registered.
  ControlDesc print =
      Button(Print, "Print", {164, 178, 52, 15}, "Print Game Stats Report", "Print");
  print.disabled = !isRegistered("GameStatsRpt");
  d.controls.push_back(print);
  ControlDesc close = Button(Close, "Close", {220, 178, 52, 15}, "Close Game File", "Exit");
  close.cancelButton = true;
  d.controls.push_back(close);
  d.controls.push_back(Button(Help, "Help", {276, 178, 52, 15}, "Open the Help File", "Help"));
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
  b.mayOpen = [] {
    return browse::SeasonIsActive("Set the Active Season Before Adding Games to the Database.");
  };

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
  // A game added or deleted moves the highlight: the statistics follow it at once.
  games.afterButton = [](runtime::Window&, int button, browse::WindowState& state) {
    if (button != GameAdd && button != GameDelete) return;
    state.forceRefresh = true;
    if (state.refreshWindow) state.refreshWindow();
  };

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
  // Add opens the form again for the next player until it is cancelled.
  stats.afterButton = [](runtime::Window& w, int button, browse::WindowState& state) {
    if (button == StatsAdd && state.response == Resp::Completed)
      w.post(Event(EventCode::Accepted, StatsAdd));
  };
  b.lists = {games, stats};

  auto teams = std::make_shared<std::optional<browse::TeamDropList>>();
  b.focusOnOpen = Teams;
  b.opened = [teams](runtime::Window& w) {
    teams->emplace(w, Teams);
    (*teams)->fill();
  };
  // RefreshWindow of this window: the games list first, which leaves the highlighted game in
  // the GAMES buffer, then the statistics list, which is rebuilt when that game is not the one
  // its page was built for.
  b.refreshWindow = [teams](runtime::Window& w, const std::vector<browse::BrowseList*>& lists,
                            browse::WindowState& state) {
    if (w.validating()) return;
    for (browse::BrowseList* l : lists)
      if (!l->failed()) l->SelectSort();
    const std::string team = *teams ? (*teams)->value() : std::string();
    w.setText(GamesTab, team + " Game Information");
    w.setText(StatsTab, "Player Stats Vs. " + GAM.OPPONENT.clipped() + " on " +
                            runtime::clip(runtime::formatValue("d2b", Value(int64_t{GAM.DATE}))));
    for (browse::BrowseList* l : lists) w.setThumb(l->definition().list, l->thumb());
    w.display();
    state.forceRefresh = false;
  };
  // A team chosen changes the games list's range, and with its new highlight the statistics
  // list's.
  b.event = browse::TeamWindowEvents(teams, Print, Sheet, "GameStatsRpt");
  return b;
}

runtime::Procedure ViewGames() { co_await browse::RunBrowse(GamesBrowse()); }

void registerGameWindows() {
  registerProcedure("ViewGames", [] { return ViewGames(); });
}

}  // namespace app

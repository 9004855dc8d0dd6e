#include "app/records/game_forms.h"

#include <optional>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_controls.h"
#include "app/forms/record_drop_list.h"
#include "app/forms/update_form.h"
#include "app/records/statistics_formulas.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/picture.h"
#include "platform/ui/window.h"

namespace app {

using forms::Button;
using forms::Control;
using forms::Field;
using forms::FormButtons;
using forms::FormWindow;
using runtime::ControlDesc;
using runtime::ControlType;

namespace {

// Reads a team into the TEAMS buffer by its id; a team that cannot be read leaves the buffer
// cleared.
bool ReadTeam(int32_t id) {
  // The clear removes what the last team read left behind. It has to come before the id is set, or
  // it would wipe the id as well.
  runtime::DataFile& teams = dataFile(FileId::Teams);
  teams.clear();
  TEA.TEASYSID = id;
  if (teams.fetch(TeaKey::TEASYSIDKEY) == 0) return true;
  // The id asked for is still in the buffer after a failed fetch, so it is cleared again. Callers
  // that only want TEA.TEAMNAME can then ignore the result and show a blank name.
  teams.clear();
  return false;
}

// The lower limit is fixed at 0, so a negative figure is refused just as one above high is. The
// picture has to be wide enough for high: n2b goes with 99, n4b with 9999, and n6.2b with 999,
// since 999.00 takes six characters.
ControlDesc Spin(int number, runtime::Rect at, const char* tip, const char* picture, int high,
                 int parent, runtime::Binding use) {
  ControlDesc c = Control(number, ControlType::Spin, "", at, tip, parent);
  c.picture = picture;
  c.low = runtime::Decimal(0);
  c.high = runtime::Decimal(high);
  c.use = std::move(use);
  return c;
}

// ---- The team's won/lost record ------------------------------------------------------------

// One game entering (+1) or leaving (-1) the won or lost count; a tie is in neither.
void Count(TeamsRecord& team, std::string_view outcome, int by) {
  if (outcome == "Won") team.GAMESWON = int16_t(team.GAMESWON + by);
  if (outcome == "Lost") team.GAMESLOST += by;
}

}  // namespace

bool TeamStep(int32_t request, std::string_view oldOutcome, PendingWarning& failure) {
  if (!ReadTeam(GAM.TEASYSID)) return true;  // no team to keep a record for: the game goes on
  // A game entered from the games window carries only its team: it takes the team's season, so
  // the season's games key finds it.
  if (request != Req::Delete && GAM.SEASYSID == 0) GAM.SEASYSID = TEA.SEASYSID;
  const std::string outcome = GAM.OUTCOME.clipped();
  if (request == Req::Insert) {
    TEA.GAMESPLAYED = int16_t(TEA.GAMESPLAYED + 1);
    Count(TEA, outcome, +1);
  } else if (request == Req::Change) {
    if (outcome != oldOutcome) {
      Count(TEA, oldOutcome, -1);
      Count(TEA, outcome, +1);
    }
  } else {
    // The game as it is stored, read again by the delete: its outcome leaves the counts.
    TEA.GAMESPLAYED = int16_t(TEA.GAMESPLAYED - 1);
    Count(TEA, outcome, -1);
  }
  computeWinningPercentage(TEA);
  if (dataFile(FileId::Teams).rewrite() != 0) {
    failure = PendingWarning::of(Msg::UpdateOperationError, "Teams");
    return false;
  }
  return true;
}

namespace {

// What the game form keeps while it runs.
struct GameState {
  std::string oldOutcome;  // GAM:OUTCOME as stored (blank for a new game)
};

}  // namespace

namespace {

// The game in the GAMES buffer as a delete confirmation names it, with its team in the TEAMS
// buffer: "Hawks vs. Eagles on 06/14/1997".
std::string GameTitle() {
  return TEA.TEAMNAME.clipped() + " vs. " + GAM.OPPONENT.clipped() + " on " +
         runtime::formatValue("d2", runtime::Value(int64_t{GAM.DATE}));
}

}  // namespace

// Equal scores give "Tie", 0-0 included, so a new game saved without a score is stored as a tie.
// 5-3 gives "Won" and 2-3 gives "Lost". TeamStep compares these exact words, so a change of
// spelling here must be made in Count as well.
const char* GameOutcome(int runsFor, int runsAgainst) {
  return runsFor > runsAgainst ? "Won" : runsFor < runsAgainst ? "Lost" : "Tie";
}

// ---- The game form --------------------------------------------------------------------------

runtime::WindowDesc UpdateGamesWindow() {
  using namespace GameForm;
  runtime::WindowDesc d = FormWindow("Update Game Information", {0, 0, 200, 146});
  d.controls.push_back(Control(Sheet, ControlType::Sheet, "", {4, 4, 192, 118}));
  // This caption is what the tab has until the first refresh puts the team's name in front of it.
  d.controls.push_back(Control(Tab, ControlType::Tab, "Game Information", {}, {}, Sheet));
  // Rows are 15 units apart from 26 down: row 2 is at 56 and the last, row 5, at 101. With a
  // height of 13 that one ends at 114, inside the sheet, whose bottom edge is at 122.
  auto row = [](int i) { return 26 + 15 * i; };
  // The prompt is placed 2 units below the top of its row so that its text lines up with the text
  // inside the taller field.
  auto prompt = [&](int number, const char* text, int i) {
    d.controls.push_back(
        Control(number, ControlType::Prompt, text, {14, row(i) + 2, 60, 10}, {}, Tab));
  };
  prompt(DatePrompt, "&Date:", 0);
  // Built with Control and not with Spin, which would give the date a numeric range starting at 0.
  ControlDesc date = Control(Date, ControlType::Spin, "", {78, row(0), 68, 13},
                             "Enter the date the game was played", Tab);
  date.picture = "d2b";
  date.use = Field(FileId::Games, "GAM:DATE");
  d.controls.push_back(date);
  prompt(TypePrompt, "Game &Type:", 1);
  ControlDesc type = Control(GameType, ControlType::DropList, "", {78, row(1), 70, 14},
                             "Select the type of game played", Tab);
  // The chosen text itself goes into GAM:GAMETYPE, so the default set in insertDefaults must be
  // one of these words.
  type.choices = {"League", "Non-League", "Tournament"};
  type.use = Field(FileId::Games, "GAM:GAMETYPE");
  d.controls.push_back(type);
  prompt(OpponentPrompt, "&Opponent:", 2);
  ControlDesc opponent = Control(Opponent, ControlType::Entry, "", {78, row(2), 108, 13},
                                 "Enter the name of the opposing team", Tab);
  opponent.picture = "s25";
  opponent.use = Field(FileId::Games, "GAM:OPPONENT");
  d.controls.push_back(opponent);
  prompt(InningsPrompt, "&Innings:", 3);
  d.controls.push_back(Spin(Innings, {78, row(3), 34, 13}, "Enter the number of innings played",
                            "n2b", 99, Tab, Field(FileId::Games, "GAM:INNINGS")));
  prompt(RunsForPrompt, "Runs &For:", 4);
  d.controls.push_back(Spin(RunsFor, {78, row(4), 34, 13}, "Enter number of runs your team scored",
                            "n2b", 99, Tab, Field(FileId::Games, "GAM:RUNSFOR")));
  prompt(RunsAgainstPrompt, "Runs &Against:", 5);
  d.controls.push_back(Spin(RunsAgainst, {78, row(5), 34, 13}, "Enter runs scored by opposing team",
                            "n2b", 99, Tab, Field(FileId::Games, "GAM:RUNSAGAINST")));
  FormButtons(d, Ok, 128, "Save Game Record", "Cancel Any Changes");
  return d;
}

namespace {

// The game form as a delete: the fields disabled, OK as "Delete".
void ShowAsDelete(runtime::Window& w) {
  using namespace GameForm;
  for (int field : {Date, GameType, Opponent, Innings, RunsFor, RunsAgainst})
    w.setEnabled(field, false);
  w.setText(Ok, "Delete");
  w.setControlIcon(Ok, "Delete");
  w.setTip(Ok, "Delete This Record");
  w.setTip(Cancel, "Cancel Record Deletion");
}

}  // namespace

runtime::Procedure UpdateGames() {
  using namespace GameForm;
  GameState state;
  state.oldOutcome = Glo.Request == Req::Insert ? std::string() : GAM.OUTCOME.clipped();
  // The team's won/lost step goes with every write and delete of the game, in its transaction.
  forms::FormDefinition d;
  d.file = FileId::Games;
  d.files = {FileId::Games, FileId::Teams};
  d.window = UpdateGamesWindow();
  d.insertMessage = "Adding New Game";
  d.changeMessage = "Changing Game Record";
  d.deleteMessage = "Deleting Game Record";
  d.idField = "GAM:GAMSYSID";
  d.idKey = GamKey::GAMSYSIDKEY;
  d.confirmsUnsaved = true;
  d.okButton = Ok, d.cancelButton = Cancel, d.helpButton = Help, d.firstField = Date;
  d.helpTopic = "~Game_Update_Form";
  d.insertDefaults = [] {
    GAM.GAMETYPE = "League";
    GAM.DATE = runtime::today();
  };
  d.refresh = [](runtime::Window& w) {
    ReadTeam(GAM.TEASYSID);
    w.setText(Tab, TEA.TEAMNAME.clipped() + " Game Information");
  };
  d.computations = [] { GAM.OUTCOME = GameOutcome(GAM.RUNSFOR, GAM.RUNSAGAINST); };
  d.companionFiles = {FileId::Teams};
  d.companion = [&state](int32_t request, PendingWarning& failure) {
    return TeamStep(request, state.oldOutcome, failure);
  };
  d.reread = [&state] { state.oldOutcome = GAM.OUTCOME.clipped(); };
  d.deleteLine = [] {
    ReadTeam(GAM.TEASYSID);
    return forms::DeletionLine(FileId::Games, "Game: " + GameTitle(), "its",
                               {{FileId::Stats, "game line", "game lines"}});
  };
  d.deletesInWindow = true;
  d.prepareDelete = ShowAsDelete;
  co_await forms::RunForm(std::move(d));
}

// ---- The per-game form ----------------------------------------------------------------------

namespace {

// One row makes two controls, a prompt and its field. The position in the table gives their
// numbers, 10 + 2i and 11 + 2i, so inserting a row renumbers those after it. Below Ok, at 100,
// there is room for 45 rows.
struct Figure {
  int tab;
  const char* prompt;
  const char* field;
  const char* tip;
};

// In tab order.
const std::vector<Figure>& FigureTable() {
  using namespace StatsForm;
  // Rows of one tab must stay together, because the layout starts again at the top whenever the
  // tab changes, and a tab has room for 14 of them. The field names are compared as text
  // elsewhere, so their spelling counts.
  static const std::vector<Figure> figures = {
      {HittingTab, "At Bats:", "STS:ATBATS", "Total at bats for player"},
      {HittingTab, "Singles:", "STS:SINGLES", "Total number of singles"},
      {HittingTab, "Doubles:", "STS:DOUBLES", "Total number of doubles"},
      {HittingTab, "Triples:", "STS:TRIPLES", "Total number of triples"},
      {HittingTab, "Home Runs:", "STS:HOMERUNS", "Total number of home runs"},
      {HittingTab, "Base on Balls:", "STS:BBALLS", "Total number of base on balls"},
      {HittingTab, "Hit By Pitch:", "STS:HITBP", "Total hit by pitch"},
      {HittingTab, "Fielder Choice:", "STS:FIELDCHOICE", "Total number of fielder choice"},
      {HittingTab, "Reached On Error:", "STS:ROE", "Total reached on error"},
      {HittingTab, "Strike Outs:", "STS:STRIKEOUTS", "Total number of strike outs"},
      {HittingTab, "Sac Fly:", "STS:SACFLY", "Total number of sacrifice flys"},
      {HittingTab, "Sac Bunt:", "STS:SACBUNT", "Total number of sacrifice bunts"},
      {HittingTab, "RBI:", "STS:RBI", "Total number of runs batted in"},
      {PitchingTab, "Innings Pitched:", "STS:INNINGSPITCHED",
       "Enter the number of innings pitched"},
      {PitchingTab, "Unearned Runs:", "STS:UNEARNED", "Total number of unearned runs"},
      {PitchingTab, "Earned Runs:", "STS:EARNED", "Total number of earned runs"},
      {PitchingTab, "Hits Allowed:", "STS:HITSALLOWED", "Total number of hits allowed"},
      {PitchingTab, "Home Runs Allowed:", "STS:HRUNS", "Total number of home runs allowed"},
      {PitchingTab, "Strike Outs:", "STS:SO", "Total number of strike outs"},
      {PitchingTab, "Walks:", "STS:WALKS", "Total number of walks given up"},
      {PitchingTab, "Intentional  Walks:", "STS:INTWALKS",
       "Enter number of intentional walks given"},
      {PitchingTab, "Hit Batsman:", "STS:HITBATSMAN", "Enter the number of batters hit by pitch"},
      {PitchingTab, "Wild Pitch:", "STS:WILDPITCH", "Total number of wild pitches thrown"},
      {PitchingTab, "Balks:", "STS:BALKS", "Total number of balks"},
      {PitchingTab, "Decision:", "STS:DECISION", "Credit pitcher with win, loss, etc"},
      {RunningTab, "Stolen Bases:", "STS:STOLENBASES", "Total number of stolen bases"},
      {RunningTab, "Caught Stealing", "STS:CSTEALING", "Total times caught stealing"},
      {RunningTab, "Picked Off:", "STS:PICKEDOFF", "Enter times player was picked off base"},
      {RunningTab, "Runs Scored:", "STS:RUNS", "Total number of runs scored"},
      {FieldingTab, "Put Outs:", "STS:PUTOUTS", "Total number of put outs"},
      {FieldingTab, "Assists:", "STS:ASSISTS", "Total number of assists"},
      {FieldingTab, "Errors:", "STS:ERRORS", "Total number of errors"},
      {FieldingTab, "Double Plays:", "STS:DOUBLEPLAYS", "Times player was involved in double play"},
      {FieldingTab, "Triple Plays:", "STS:TRIPLEPLAYS", "Times player was involved in triple play"},
  };
  return figures;
}

// What the per-game form keeps while it runs: the drop list of the selected team's players.
struct StatsRun {
  std::optional<forms::RecordDropList> players;

  // The selected team's players in last-name order, the line's player preselected by name (the
  // first of that name when two share it). False when reading them failed (message 35).
  bool fill(runtime::Window& w) {
    players.emplace(w, StatsForm::Player,
                    forms::RecordListSource{.file = FileId::Roster,
                                            .key = RosKey::TEAPLAYERKEY,
                                            .filter = "ROS:TeaSysid = Glo:TeaSysid",
                                            .range = {{"ROS:TEASYSID", &Glo.TeaSysid}},
                                            .shownField = "ROS:FULLNAME",
                                            .idField = "ROS:PLASYSID",
                                            .fileName = "Roster"});
    return players->fill(STS.PLASYSID);
  }
  // A player chosen: the line is his.
  bool choose(int control) {
    if (control != StatsForm::Player || !players) return false;
    const std::optional<int32_t> player = players->choose();
    if (!player) return false;
    STS.PLASYSID = *player;
    return true;
  }
};

// The team of the line in the STATS buffer and its game, read into their buffers; a record
// that cannot be read is cleared.
void ReadGameOfLine() {
  ReadTeam(STS.TEASYSID);
  runtime::DataFile& games = dataFile(FileId::Games);
  games.clear();
  GAM.GAMSYSID = STS.GAMSYSID;
  if (games.fetch(GamKey::GAMSYSIDKEY) != 0) games.clear();
}

// "Game line: John Smith, Hawks vs. Eagles on 06/14/1997.", the line's player, team and game read
// into their buffers (the statistics list rebuilds after the form).
std::string StatsDeletionLine() {
  runtime::DataFile& roster = dataFile(FileId::Roster);
  roster.clear();
  ROS.PLASYSID = STS.PLASYSID;
  if (STS.PLASYSID <= 0 || roster.fetch(RosKey::PLASYSIDKEY) != 0) roster.clear();
  ReadGameOfLine();
  const std::string player = ROS.FULLNAME.empty() ? "no player" : ROS.FULLNAME.clipped();
  return "Game line: " + player + ", " + GameTitle() + ".";
}

}  // namespace

// "STS:SINGLES" is at index 1, so its control is 10 + 2 + 1 = 13 and its prompt is 12. The name
// must match exactly, prefix included.
int StatsFieldControl(std::string_view field) {
  const auto& figures = FigureTable();
  for (size_t i = 0; i < figures.size(); ++i)
    if (field == figures[i].field) return StatsForm::FirstFigure + 2 * int(i) + 1;
  return 0;
}

runtime::WindowDesc UpdateStatsWindow() {
  using namespace StatsForm;
  runtime::WindowDesc d = FormWindow("Update Player Stats", {0, 0, 300, 206});
  d.controls.push_back(Control(Sheet, ControlType::Sheet, "", {4, 4, 292, 176}));
  d.controls.push_back(Control(Tab, ControlType::Tab, "Player Stats", {}, {}, Sheet));
  d.controls.push_back(
      Control(PlayerPrompt, ControlType::Prompt, "&Player:", {14, 26, 36, 10}, {}, Tab));
  ControlDesc player =
      Control(Player, ControlType::DropList, "", {52, 24, 140, 14}, "Select the player", Tab);
  player.format = "120L(2)@s30@";
  d.controls.push_back(player);
  d.controls.push_back(Control(Figures, ControlType::Sheet, "", {10, 44, 280, 130}, {}, Tab));
  // The tabs are reached by their mnemonics (Alt+H, Alt+I, Alt+B, Alt+F) and Ctrl+PgDn.
  d.controls.push_back(Control(HittingTab, ControlType::Tab, "&Hitting Stats", {}, {}, Figures));
  d.controls.push_back(Control(PitchingTab, ControlType::Tab, "P&itching Stats", {}, {}, Figures));
  d.controls.push_back(Control(RunningTab, ControlType::Tab, "&Base Running", {}, {}, Figures));
  d.controls.push_back(Control(FieldingTab, ControlType::Tab, "&Fielding", {}, {}, Figures));
  // Two columns of seven rows on each tab, filled down the first column, then the second.
  int number = FirstFigure, onTab = 0, tab = 0;
  for (const Figure& f : FigureTable()) {
    if (f.tab != tab) tab = f.tab, onTab = 0;
    const int column = onTab / 7, y = 64 + 15 * (onTab % 7);
    const int promptX = column ? 154 : 18, fieldX = column ? 232 : 104;
    d.controls.push_back(Control(number, ControlType::Prompt, f.prompt,
                                 {promptX, y + 2, column ? 76 : 84, 10}, {}, f.tab));
    const std::string field = f.field;
    ControlDesc c;
    if (field == "STS:DECISION") {
      c = Control(number + 1, ControlType::DropList, "", {fieldX, y, 56, 14}, f.tip, f.tab);
      c.choices = {"NA", "Win", "Loss", "Save", "No Decision"};
      c.use = Field(FileId::Stats, field);
    } else if (field == "STS:INNINGSPITCHED") {
      c = Spin(number + 1, {fieldX, y, 40, 13}, f.tip, "n6.2b", 999, f.tab,
               Field(FileId::Stats, field));
    } else {
      c = Spin(number + 1, {fieldX, y, 34, 13}, f.tip, "n4b", 9999, f.tab,
               Field(FileId::Stats, field));
    }
    d.controls.push_back(c);
    number += 2, ++onTab;
  }
  FormButtons(d, Ok, 186, "Save Record", "Cancel Any Changes");
  return d;
}

runtime::Procedure UpdateStats() {
  using namespace StatsForm;
  StatsRun run;
  forms::FormDefinition d;
  d.file = FileId::Stats;
  d.files = {FileId::Games, FileId::Roster, FileId::Stats, FileId::Teams};
  d.window = UpdateStatsWindow();
  d.insertMessage = "Adding Player Stats";
  d.changeMessage = "Changing Player Stats";
  d.confirmsUnsaved = true;
  d.okButton = Ok, d.cancelButton = Cancel, d.helpButton = Help, d.firstField = Player;
  d.helpTopic = "~Player_Stats_Update";
  d.insertDefaults = [] {
    STS.TEASYSID = GAM.TEASYSID;
    STS.DECISION = "NA";
  };
  d.opened = [&run](runtime::Window& w) { return run.fill(w); };
  d.accepted = [&run](runtime::Window&, int control) { return run.choose(control); };
  d.refresh = [](runtime::Window& w) {
    if (w.validating()) return;
    ReadGameOfLine();
    w.setText(Tab, "Player Stats - " + GameTitle());
  };
  d.deleteLine = StatsDeletionLine;
  d.computations = [] { completeGameLine(STS); };
  co_await forms::RunForm(std::move(d));
}

}  // namespace app

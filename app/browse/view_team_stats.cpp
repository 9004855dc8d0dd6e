#include "app/browse/view_team_stats.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/browse/standings_list.h"
#include "app/browse/team_window.h"
#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_controls.h"
#include "app/records/statistics_totals.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/ui/window.h"

namespace app {

using forms::Button;
using forms::Control;
using runtime::ControlDesc;
using runtime::ControlType;

namespace {

// One figure of a tab: its prompt, its field and its picture; framed figures also have a tip.
struct Figure {
  const char* prompt;
  const char* field;
  const char* picture = "n4b";
  const char* tip = "";
};

struct StatsTab {
  const char* label;
  int columns;                  // the figures fill the columns row by row
  std::vector<Figure> figures;  // left column first, row by row
  std::vector<Figure> framed;   // the tab's averages, in the frame at its bottom
  const char* printTip = "";    // the team window's Print button; "" for none
  const char* report = "";
};

// The team window's tabs.
std::vector<StatsTab> TeamTabs() {
  return {
      {"Game Stats",
       1,
       {{"Total Games Played:", "TEA:GAMESPLAYED", "n3b"},
        {"Games Won:", "TEA:GAMESWON", "n3b"},
        {"Games Lost:", "TEA:GAMESLOST", "n3b"}},
       {{"Winning Pct.:", "TEA:WINLOSSPCT", "n-6.3b", "Win loss percentage"}},
       "Print Game Stats",
       "GameStatsRpt"},
      {"Hitting",
       2,
       {{"At Bats:", "TEA:ATBATS"},
        {"Fielder Choice:", "TEA:FIELDCHOICE"},
        {"Singles:", "TEA:SINGLES"},
        {"Reached On Error:", "TEA:ROE"},
        {"Doubles:", "TEA:DOUBLES"},
        {"StrikeOuts:", "TEA:STRIKEOUTS"},
        {"Triples:", "TEA:TRIPLES"},
        {"Sac Fly:", "TEA:SACFLY"},
        {"Home Runs:", "TEA:HOMERUNS"},
        {"Sac Bunt:", "TEA:SACBUNT"},
        {"Base On Balls:", "TEA:BBALLS"},
        {"RBI:", "TEA:RBI"},
        {"Hit By Pitch:", "TEA:HITBP"}},
       {{"Team Batting Average:", "TEA:BATAVG", "n-6.3b", "Team batting average"},
        {"Team Slugging Avg.:", "TEA:SLUGAVG", "n-6.3b", "Team slugging average"}},
       "Print Team Hitting Stats Report",
       "TeamHitRpt"},
      {"Pitching",
       2,
       {{"Unearned Runs:", "TEA:UNEARNED"},
        {"Walks:", "TEA:WALKS"},
        {"Earned Runs:", "TEA:EARNED"},
        {"Int. Walks:", "TEA:INTWALKS"},
        {"Hits Allowed:", "TEA:HITSALLOWED"},
        {"Hit BatsMen:", "TEA:HITBATSMEN"},
        {"HR Allowed:", "TEA:HRUNS"},
        {"Wild Pitch:", "TEA:WILDPITCH"},
        {"Strike Outs:", "TEA:SO"},
        {"Balks:", "TEA:BALKS"}},
       {{"Team ERA:", "TEA:ERA", "n-6.2b", "Team era"}},
       "Print Team Pitching Stats Report",
       "TeamPitchRpt"},
      {"Base Running",
       1,
       {{"Stolen Bases:", "TEA:STOLENBASES"},
        {"Caught Stealing:", "TEA:CSTEALING"},
        {"Picked Off:", "TEA:PICKEDOFF"},
        {"Runs Scored:", "TEA:RUNS"}},
       {{"Team On Base Pct:", "TEA:OBPCT", "n-6.3b", "Team on base percentage"}},
       "Print Team Base Running Report",
       "TeamBaseRpt"},
      {"Fielding",
       1,
       {{"Put Outs:", "TEA:PUTOUTS"},
        {"Assists:", "TEA:ASSISTS"},
        {"Errors:", "TEA:ERRORS"},
        {"Double Plays:", "TEA:DOUBLEPLAYS"},
        {"Triple Plays:", "TEA:TRIPLEPLAYS"}},
       {{"Team Fielding Average:", "TEA:FIELDAVG", "n-6.3b", "Team fielding average"}},
       "Print Team Fielding Stats Report",
       "TeamFieldRpt"},
  };
}

// The player window's tabs: the team's with the player's fields, its own pitching tab.
std::vector<StatsTab> PlayerTabs() {
  std::vector<StatsTab> team = TeamTabs();
  auto player = [](StatsTab t) {
    t.printTip = "";
    t.report = "";
    return t;
  };
  StatsTab hitting = player(team[1]);
  hitting.framed = {{"Batting Average:", "ROS:BATAVG", "n-6.3b", "Team batting average"},
                    {"Slugging Avg.:", "ROS:SLUGAVG", "n-6.3b", "Team slugging average"}};
  StatsTab pitching{"Pitching",
                    2,
                    {{"Innings Pitched:", "ROS:INNINGSPITCHED", "n7.2b"},
                     {"Walks:", "ROS:WALKS"},
                     {"Unearned Runs:", "ROS:UNEARNED"},
                     {"Int. Walks:", "ROS:INTWALKS"},
                     {"Earned Runs:", "ROS:EARNED"},
                     {"Hit BatsMen:", "ROS:HITBATSMAN"},
                     {"Hits Allowed:", "ROS:HITSALLOWED"},
                     {"Wild Pitch:", "ROS:WILDPITCH"},
                     {"HR Allowed:", "ROS:HRUNS"},
                     {"Balks:", "ROS:BALKS"},
                     {"Strike Outs:", "ROS:SO"}},
                    {{"Wins:", "ROS:WINS", "n4b", "Total number of wins"},
                     {"No Decision:", "ROS:NODECISION", "n4b", "Total number of no decisions"},
                     {"Losses:", "ROS:LOSSES", "n4b", "Total number of losses"},
                     {"ERA:", "ROS:ERA", "n-6.2b", "Team era"},
                     {"Saves:", "ROS:SAVES", "n4b", "Total number of saves"}}};
  StatsTab running = player(team[3]);
  running.framed = {{"On Base Pct:", "ROS:OBPCT", "n-6.3b", "Team on base percentage"}};
  StatsTab fielding = player(team[4]);
  fielding.framed = {{"Fielding Average:", "ROS:FIELDAVG", "n-6.3b", "Team fielding average"}};
  return {hitting, pitching, running, fielding};
}

// The team fields of a tab as the player's ("TEA:ATBATS" -> "ROS:ATBATS").
void AsPlayerFields(std::vector<StatsTab>& tabs) {
  static std::list<std::string> names;  // the renamed fields' text, kept for the program's life
  for (StatsTab& t : tabs)
    for (Figure& f : t.figures)
      if (std::string_view(f.field).starts_with("TEA:")) {
        names.push_back(std::string("ROS:") + (f.field + 4));
        f.field = names.back().c_str();
      }
}

// Sizes in dialog units.
constexpr int kPromptWidth = 92, kValueWidth = 30, kRow = 12, kColumnGap = 12;
constexpr int kListWidth = 132, kSheetWidth = 2 * (kPromptWidth + kValueWidth) + kColumnGap + 40;
constexpr int kSheetTop = 4, kTabHeight = 180, kButtonRow = kSheetTop + kTabHeight + 8;

struct Built {
  runtime::WindowDesc window;
  std::map<std::string, int> controls;              // by what they show
  std::vector<std::string> fields;                  // every figure shown
  std::vector<std::pair<int, std::string>> prints;  // a Print button and its report
  int playerStats = 0, help = 0, close = 0, controlCount = 0;
};

Built BuildWindow(const char* title, const char* outerTab, FileId file, const char* listFormat,
                  const std::vector<StatsTab>& tabs, bool playerStatsButton) {
  Built b;
  runtime::WindowDesc& d = b.window;
  d.kind = runtime::WindowKind::MdiChild;
  d.title = title;
  const int width = 4 + kListWidth + 12 + kSheetWidth + 12;
  d.at = {0, 0, width, kButtonRow + 20};
  int n = 0;
  auto add = [&](ControlDesc c) {
    c.number = ++n;
    if (c.hint.empty()) c.hint = c.tip;
    d.controls.push_back(c);
    return n;
  };
  add(Control(0, ControlType::Sheet, "", {4, kSheetTop, width - 8, kTabHeight}));
  add(Control(0, ControlType::Tab, outerTab, {}, {}, StatsWindow::Sheet));
  ControlDesc list =
      Control(0, ControlType::List, "", {10, kSheetTop + 20, kListWidth, kTabHeight - 26},
              "Browsing Records", StatsWindow::Tab);
  list.format = listFormat;
  add(list);
  const int sheetX = 10 + kListWidth + 8, sheetY = kSheetTop + 20, sheetHeight = kTabHeight - 26;
  const int inner =
      add(Control(0, ControlType::Sheet, "", {sheetX, sheetY, kSheetWidth, kTabHeight - 26}, {},
                  StatsWindow::Tab));
  for (const StatsTab& t : tabs) {
    const int tab = add(Control(0, ControlType::Tab, t.label, {}, {}, inner));
    b.controls[t.label] = tab;
    const int columnWidth = kPromptWidth + kValueWidth + kColumnGap;
    auto figure = [&](const Figure& f, int x, int y, int parent) {
      ControlDesc prompt =
          Control(0, ControlType::Prompt, f.prompt, {x, y + 1, kPromptWidth, 10}, {}, parent);
      add(prompt);
      ControlDesc value = Control(0, ControlType::Display, "",
                                  {x + kPromptWidth, y, kValueWidth, 10}, f.tip, parent);
      value.picture = f.picture;
      value.use = forms::Field(file, f.field);
      b.controls[f.field] = add(value);
      b.fields.push_back(f.field);
    };
    // Positions are the window's: the tab's figures start below its tab strip.
    const int left = sheetX + 8, top = sheetY + 22;
    for (size_t i = 0; i < t.figures.size(); ++i) {
      const int column = int(i) % t.columns, row = int(i) / t.columns;
      figure(t.figures[i], left + column * columnWidth, top + row * kRow, tab);
    }
    // The averages in a frame at the bottom of the tab, two to a row, and the tab's Print: beside
    // them when their last row leaves the right-hand column free, else in a row of its own
    // under them. The frame is as high as what it holds.
    const bool printed = t.report[0] != '\0';
    const bool printBeside = printed && t.framed.size() % 2 == 1;
    const int framedRows = int(t.framed.size() + 1) / 2;
    const int frameHeight = 14 + framedRows * kRow + (printed && !printBeside ? 16 : 0);
    const int frameY = sheetY + sheetHeight - 6 - frameHeight;
    const int frameX = sheetX + 4, frameWidth = kSheetWidth - 8;
    const int frame =
        add(Control(0, ControlType::Group, "", {frameX, frameY, frameWidth, frameHeight}, {}, tab));
    auto framedRow = [&](int row) { return frameY + 9 + row * kRow; };
    for (size_t i = 0; i < t.framed.size(); ++i)
      figure(t.framed[i], left + int(i % 2) * columnWidth, framedRow(int(i / 2)), frame);
    if (printed) {
      const int printY = printBeside ? framedRow(framedRows - 1) - 3 : frameY + frameHeight - 19;
      ControlDesc print =
          Button(0, "Print", {frameX + frameWidth - 56, printY, 50, 15}, t.printTip, "Print");
      print.parent = frame;
      print.disabled = !isRegistered(t.report);
      const int p = add(print);
      b.controls[std::string("Print ") + t.label] = p;
      b.prints.emplace_back(p, t.report);
    }
  }
  // The buttons under the sheets, from the right edge: [Player Stats] Help Close.
  int x = width - 4 - 52;
  ControlDesc close = Button(0, "Close", {x, kButtonRow, 52, 15}, "Close this Window", "Exit");
  close.cancelButton = true;
  ControlDesc help = Button(0, "Help", {x - 56, kButtonRow, 52, 15}, "Open the Help File", "Help");
  if (playerStatsButton) {
    ControlDesc players =
        Button(0, "&Player Stats", {x - 124, kButtonRow, 64, 15}, "View Player Stats", "Change");
    b.playerStats = b.controls["Player Stats"] = add(players);
  }
  b.help = b.controls["Help"] = add(help);
  b.close = b.controls["Close"] = add(close);
  b.controlCount = n;
  return b;
}

// The team window, with a second outer tab, "Standings": the season's teams compared, one line
// a team (standings_list.h). Its tab and list come after the other controls.
const Built& TeamWindow() {
  static const Built built = [] {
    Built b = BuildWindow("Team Stats", "Team Stats", FileId::Teams, "100L(2)~Teams~C(0)@s25@",
                          TeamTabs(), true);
    const runtime::Rect sheet = b.window.controls[size_t(StatsWindow::Sheet - 1)].at;
    ControlDesc tab =
        Control(++b.controlCount, ControlType::Tab, "&Standings", {}, {}, StatsWindow::Sheet);
    b.controls["Standings"] = tab.number;
    b.window.controls.push_back(tab);
    ControlDesc list = Control(++b.controlCount, ControlType::List, "",
                               {sheet.x + 6, sheet.y + 20, sheet.width - 12, sheet.height - 26},
                               "The teams of the season by winning percentage", tab.number);
    list.hint = list.tip;
    list.format = browse::StandingsListFormat();
    b.controls["Standings List"] = list.number;
    b.window.controls.push_back(list);
    return b;
  }();
  return built;
}

const Built& PlayerWindow() {
  static const Built built = [] {
    std::vector<StatsTab> tabs = PlayerTabs();
    AsPlayerFields(tabs);
    return BuildWindow("Player Stats", "Player Stats", FileId::Roster, "120L(2)~Players~C(0)@s30@",
                       tabs, false);
  }();
  return built;
}

int ControlOf(const Built& b, std::string_view what) {
  auto it = b.controls.find(std::string(what));
  return it == b.controls.end() ? 0 : it->second;
}

// The team the player window was opened for, in the TEAMS buffer: its list's range value.
browse::Variable TeamInBuffer() {
  return browse::Variable{
      [] { return runtime::Value(int64_t{TEA.TEASYSID}); },
      [](const runtime::Value& v) { TEA.TEASYSID = int32_t(runtime::toInteger(v)); }};
}

}  // namespace

int TeamStatsControl(std::string_view what) { return ControlOf(TeamWindow(), what); }
int PlayerStatsControl(std::string_view what) { return ControlOf(PlayerWindow(), what); }

namespace {

// What both windows' definitions hold alike: their window as built, its Help and Close.
browse::BrowseDefinition StatsDefinition(const Built& built, const char* procedure,
                                         const char* caption, const char* helpTopic,
                                         const char* layoutStamp, std::vector<FileId> files) {
  browse::BrowseDefinition b;
  b.procedure = procedure;
  b.caption = caption;
  b.helpTopic = helpTopic;
  b.layoutStamp = layoutStamp;
  b.layoutControls = built.controlCount;
  b.closeButton = built.close;
  b.helpButton = built.help;
  b.files = std::move(files);
  b.window = built.window;
  return b;
}

}  // namespace

browse::BrowseDefinition TeamStatsBrowse() {
  const Built& built = TeamWindow();
  browse::BrowseDefinition b = StatsDefinition(built, "ViewTeamStats", "View team and player stats",
                                               // The stamp of the window with its Standings tab:
                                               // a layout remembered without it is measured again.
                                               "~Team_Stats", "712684824146", {FileId::Teams});
  for (auto& [control, report] : built.prints)
    b.window.controls[size_t(control - 1)].disabled = !isRegistered(report);

  browse::ListDefinition l = browse::ActiveSeasonTeams();
  l.carried.insert(l.carried.begin(), built.fields.begin(), built.fields.end());
  l.list = StatsWindow::List;
  l.fileName = "Teams";
  b.lists = {l};
  return b;
}

browse::BrowseDefinition PlayerStatsBrowse() {
  const Built& built = PlayerWindow();
  // No caption: the player window does not enter the window list.
  browse::BrowseDefinition b = StatsDefinition(built, "ViewPlyrStats", "", "~Player_Stats",
                                               "712684802411", {FileId::Roster, FileId::Teams});

  browse::ListDefinition l;
  l.file = FileId::Roster;
  l.key = RosKey::TEAPLAYERKEY;
  l.range = browse::Range{"ROS:TEASYSID", TeamInBuffer()};
  l.resetName = "BRW2::Sort1:Reset:TEA:TeaSysid";
  l.filter = "ROS:TeaSysid = BRW2::Sort1:Reset:TEA:TeaSysid";
  l.stopOptions = browse::StopOptions::Letters;
  l.shown = {"ROS:FULLNAME"};
  l.carried = built.fields;
  for (const char* f : {"ROS:TEASYSID", "ROS:PLASYSID", "ROS:LASTNAME", "ROS:FIRSTNAME"})
    l.carried.push_back(f);
  l.carriedGlobals = {TeamInBuffer()};
  l.list = StatsWindow::List;
  l.fileName = "Roster";
  b.lists = {l};
  return b;
}

namespace {

// A tab chosen on either sheet refreshes the window, and nothing else.
bool ChoseTab(const runtime::Event& e) {
  return e.accepted(StatsWindow::Sheet) || e.accepted(StatsWindow::FigureSheet);
}

class TeamStatsWindow : public browse::ListWindow {
 public:
  TeamStatsWindow() : ListWindow(TeamStatsBrowse()) {}

 protected:
  // The highlighted team is the selected team; an empty list selects none, and has no players
  // to show and no team to print.
  void refreshed(browse::BrowseList& list) override {
    const bool empty = window().rowCount(list.definition().list) == 0;
    Glo.TeaSysid = empty ? 0 : TEA.TEASYSID;
    window().setEnabled(TeamWindow().playerStats, !empty);
    for (auto& [control, report] : TeamWindow().prints)
      window().setEnabled(control, !empty && isRegistered(report));
  }
  QCoro::Task<bool> handle(const runtime::Event& e) override {
    for (auto& [control, report] : TeamWindow().prints)
      if (e.accepted(control)) {
        for (auto& l : lists()) l->GetRecord();
        startReport(report);
        co_return true;
      }
    if (e.accepted(TeamWindow().playerStats)) {
      // The highlighted team's stored record in the buffer; the player window waits.
      for (auto& l : lists()) l->GetRecord();
      if (window().rowCount(StatsWindow::List) > 0) co_await ViewPlyrStats();
      refresh();
      co_return true;
    }
    if (!ChoseTab(e)) co_return false;
    if (e.accepted(StatsWindow::Sheet)) showStandings();
    refresh();
    co_return true;
  }
  void opened() override { showStandings(); }
  void gainedFocus() override { showStandings(); }

 private:
  void showStandings() {
    browse::ShowStandings(window(), TeamWindow().controls.at("Standings List"));
  }
};

class PlayerStatsWindow : public browse::ListWindow {
 public:
  PlayerStatsWindow() : ListWindow(PlayerStatsBrowse()) {}

 protected:
  // The outer tab names the team, once, as the window opens.
  void opened() override {
    window().setText(StatsWindow::Tab, TEA.TEAMNAME.clipped() + " Player Stats");
  }
  QCoro::Task<bool> handle(const runtime::Event& e) override {
    if (!ChoseTab(e)) co_return false;
    refresh();
    co_return true;
  }
};

}  // namespace

runtime::Procedure ViewTeamStats() {
  // The request is the window's; the recount runs first, whatever it answers.
  // The window enters the window list only once it opens; until then a second Stats press
  // would start a second recount beside the first, so it starts nothing.
  static bool recounting = false;
  if (recounting) co_return;
  const int32_t request = Glo.Request;
  Glo.Request = 0;
  Glo.Response = 0;
  recounting = true;
  {
    FileUse recount{FileId::Roster, FileId::Stats, FileId::Teams};  // open from one run to the next
    co_await TotalPlyrStats();
    co_await TotlTeamStats();
  }
  recounting = false;
  Glo.Request = request;
  co_await TeamStatsWindow().run();
}

runtime::Procedure ViewPlyrStats() { co_await PlayerStatsWindow().run(); }

void registerStatsWindows() {
  registerProcedure("ViewTeamStats", [] { return ViewTeamStats(); });
}

}  // namespace app

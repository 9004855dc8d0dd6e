#include "app/browse/view_teams.h"

#include <memory>
#include <optional>

#include "app/browse/team_drop_list.h"
#include "app/dictionary/dictionary.h"
#include "app/forms/form_controls.h"
#include "app/records/team_forms.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace app {

using forms::Button;
using forms::Control;
using runtime::ControlDesc;
using runtime::ControlType;
using runtime::Event;
using runtime::EventCode;

namespace {

ControlDesc ListControl(int number, runtime::Rect at, const char* format, const char* tip,
                        int parent = 0) {
  ControlDesc list = Control(number, ControlType::List, "", at, tip, parent);
  list.format = format;
  list.hint = tip;
  return list;
}

runtime::WindowDesc TeamsWindow() {
  using namespace TeamsList;
  runtime::WindowDesc d;
  d.kind = runtime::WindowKind::MdiChild;
  d.title = "Teams";
  d.at = {0, 0, 176, 124};
  d.controls.push_back(ListControl(List, {4, 4, 110, 116}, "100L@s25@", "Viewing Teams"));
  // A column of buttons beside the list: Add, Change, Delete, then Help above Close.
  d.controls.push_back(Button(Add, "&Add", {120, 4, 52, 15}, "Add New Team", "Insert"));
  d.controls.push_back(
      Button(Change, "&Change", {120, 23, 52, 15}, "Change Highlighted Team", "Change"));
  d.controls.push_back(
      Button(Delete, "&Delete", {120, 42, 52, 15}, "Delete Highlighted Team", "Delete"));
  d.controls.push_back(Button(Help, "Help", {120, 86, 52, 15}, "Open the Help File", "Help"));
  ControlDesc close = Button(Close, "Close", {120, 105, 52, 15}, "Close Team File", "Exit");
  close.cancelButton = true;
  d.controls.push_back(close);
  for (ControlDesc& c : d.controls) c.hint = c.tip;
  return d;
}

runtime::WindowDesc RosterWindowDesc() {
  using namespace RosterWindow;
  runtime::WindowDesc d;
  d.kind = runtime::WindowKind::MdiChild;
  d.title = "Team Roster";
  d.at = {0, 0, 236, 178};
  ControlDesc teams = Control(Teams, ControlType::DropList, "", {36, 6, 120, 14},
                              "Select the Team to view Roster of.");
  teams.format = "100L(2)@s25@";
  d.controls.push_back(teams);
  ControlDesc prompt = Control(TeamPrompt, ControlType::Prompt, "&Team:", {6, 8, 28, 10});
  prompt.labels = Teams;  // numbered after the drop list it names
  d.controls.push_back(prompt);
  d.controls.push_back(Control(Sheet, ControlType::Sheet, "", {4, 26, 170, 148}));
  d.controls.push_back(Control(Tab, ControlType::Tab, "Team Roster", {}, {}, Sheet));
  d.controls.push_back(ListControl(List, {10, 46, 158, 122}, "120L(2)~Players~C(0)@s30@",
                                   "Viewing Team Roster", Tab));
  // A column of buttons right of the tab: Add, Change, Delete, Print, then Help above Close.
  d.controls.push_back(
      Button(Add, "&Add", {180, 26, 52, 15}, "Add New Player to Roster", "Insert"));
  d.controls.push_back(
      Button(Change, "&Change", {180, 45, 52, 15}, "Change Highlighted Player Record", "Change"));
  d.controls.push_back(Button(Delete, "&Delete", {180, 64, 52, 15},
                              "Delete Highlighted Player from Roster", "Delete"));
  d.controls.push_back(Button(Print, "Print", {180, 83, 52, 15}, "Print Team Roster", "Print"));
  d.controls.push_back(Button(Help, "Help", {180, 140, 52, 15}, "Open the Help File", "Help"));
  ControlDesc close = Button(Close, "Close", {180, 159, 52, 15}, "Close Roster File", "Exit");
  close.cancelButton = true;
  d.controls.push_back(close);
  for (ControlDesc& c : d.controls) c.hint = c.tip;
  return d;
}

}  // namespace

browse::BrowseDefinition TeamsBrowse() {
  using namespace TeamsList;
  browse::BrowseDefinition b;
  b.procedure = "ViewTeams";
  b.caption = "View Team Information";
  b.helpTopic = "~Teams";
  b.layoutStamp = "712583884200";
  b.layoutControls = 6;
  b.closeButton = Close;
  b.helpButton = Help;
  b.files = {FileId::Teams};
  b.window = TeamsWindow();
  b.mayOpen = [] {
    return browse::SeasonIsActive("Set the Active Season Before Adding Teams to the Database.");
  };
  browse::ListDefinition l;
  l.file = FileId::Teams;
  l.key = TeaKey::SEANAMEKEY;
  l.range = browse::Range{"TEA:SEASYSID", browse::GlobalVariable(Glo.SeaSysid)};
  l.filter = "TEA:SeaSysid = Glo:SeaSysid";
  l.stopOptions = browse::StopOptions::Letters;
  l.shown = {"TEA:TEAMNAME"};
  l.carried = {"TEA:SEASYSID", "TEA:TEASYSID"};
  // The active season the page was read under goes back into Glo:SeaSysid with the row.
  l.carriedGlobals = {browse::GlobalVariable(Glo.SeaSysid)};
  l.updateForm = [] { return UpdateTeams(); };
  l.list = List, l.add = Add, l.change = Change, l.remove = Delete;
  l.fileName = "Teams";
  b.lists = {l};
  return b;
}

browse::BrowseDefinition RosterBrowse() {
  using namespace RosterWindow;
  browse::BrowseDefinition b;
  b.procedure = "ViewRoster";
  b.caption = "View team roster";
  b.helpTopic = "~Team_Roster";
  b.layoutStamp = "712614181495";
  b.layoutControls = 11;
  b.closeButton = Close;
  b.helpButton = Help;
  b.files = {FileId::Config, FileId::Roster, FileId::Teams};
  b.window = RosterWindowDesc();
  b.window.controls[size_t(Print - 1)].disabled = !isRegistered("TeamRosterRpt");
  b.mayOpen = [] {
    return browse::SeasonIsActive("Set the Active Season before Adding Players to Roster.");
  };

  // The drop list lives as long as the window; the hooks below share it.
  auto teams = std::make_shared<std::optional<browse::TeamDropList>>();
  browse::ListDefinition l;
  l.file = FileId::Roster;
  l.key = RosKey::TEAPLAYERKEY;
  l.range = browse::Range{"ROS:TEASYSID", browse::GlobalVariable(Glo.TeaSysid)};
  l.filter = "ROS:TeaSysid = Glo:TeaSysid";
  l.stopOptions = browse::StopOptions::Digits;
  l.shown = {"ROS:FULLNAME"};
  l.carried = {"ROS:TEASYSID", "ROS:PLASYSID", "ROS:LASTNAME", "ROS:FIRSTNAME"};
  l.updateForm = [] { return UpdateRoster(); };
  l.list = List, l.add = Add, l.change = Change, l.remove = Delete;
  l.fileName = "Roster";
  // Every refresh names the team shown in the drop list on the tab.
  auto shown = std::make_shared<runtime::Window*>(nullptr);
  auto nameTab = [teams, shown] {
    if (*shown && *teams) (*shown)->setText(Tab, (*teams)->value() + " Team Roster");
  };
  l.refreshed = nameTab;
  b.lists = {l};

  // Filled once, when the window opens.
  b.opened = [teams, shown, nameTab](runtime::Window& w) {
    *shown = &w;
    teams->emplace(w, Teams);
    (*teams)->fill();
    nameTab();
  };
  b.event = browse::TeamWindowEvents(teams, Print, Sheet, "TeamRosterRpt");
  return b;
}

runtime::Procedure ViewTeams() { co_await browse::RunBrowse(TeamsBrowse()); }
runtime::Procedure ViewRoster() { co_await browse::RunBrowse(RosterBrowse()); }

void registerTeamWindows() {
  registerProcedure("ViewTeams", [] { return ViewTeams(); });
  registerProcedure("ViewRoster", [] { return ViewRoster(); });
}

}  // namespace app

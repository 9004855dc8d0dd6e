/*
 * Describes two list windows, one of teams and one of a team's players, and runs them as
 * procedures the frame opens by name. Each definition joins a window description to a list
 * definition, which says what is read and which form the buttons call. The teams window needs
 * nothing more; the roster window adds a subclass for its tab text and the import. Both work
 * through Glo: SeaSysid picks the teams and TeaSysid the players, so a change there changes what
 * is listed.
 */
#include "app/browse/view_teams.h"

#include "app/browse/roster_import_window.h"
#include "app/browse/team_window.h"
#include "app/dictionary/dictionary.h"
#include "app/forms/form_controls.h"
#include "app/records/team_forms.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/ui/window.h"

namespace app {

using runtime::ControlDesc;
using runtime::ControlType;

namespace {

runtime::WindowDesc TeamsWindow() {
  using namespace TeamsList;
  runtime::WindowDesc d = browse::ListWindowDesc("Teams", {0, 0, 176, 124});
  // The s25 picture is as wide as the longest name the team form accepts, 25 characters.
  d.controls.push_back(browse::ListControl(List, {4, 4, 110, 116}, "100L@s25@", "Viewing Teams"));
  browse::AddButtonColumn(
      d,
      {Add, Change, Delete, "Add New Team", "Change Highlighted Team", "Delete Highlighted Team"},
      120, 4, Help, Close, 105, "Close Team File");
  return d;
}

runtime::WindowDesc RosterWindowDesc() {
  using namespace RosterWindow;
  runtime::WindowDesc d = browse::ListWindowDesc("Team Roster", {0, 0, 236, 178});
  ControlDesc teams = forms::Control(Teams, ControlType::DropList, "", {36, 6, 120, 14},
                                     "Select the Team to view Roster of.");
  teams.format = "100L(2)@s25@";
  d.controls.push_back(teams);
  ControlDesc prompt = forms::Control(TeamPrompt, ControlType::Prompt, "&Team:", {6, 8, 28, 10});
  prompt.labels = Teams;  // numbered after the drop list it names
  d.controls.push_back(prompt);
  d.controls.push_back(forms::Control(Sheet, ControlType::Sheet, "", {4, 26, 170, 148}));
  // The sheet holds the tab and the tab holds the list, but positions are still measured from the
  // window: the list covers 10 to 168 across, inside the sheet's 4 to 174.
  d.controls.push_back(forms::Control(Tab, ControlType::Tab, "Team Roster", {}, {}, Sheet));
  d.controls.push_back(browse::ListControl(List, {10, 46, 158, 122}, "120L(2)~Players~C(0)@s30@",
                                           "Viewing Team Roster", Tab));
  // The column right of the tab: Add, Change, Delete, Print, then Help above Close.
  browse::AddButtonColumn(
      d,
      {Add, Change, Delete, "Add New Player to Roster", "Change Highlighted Player Record",
       "Delete Highlighted Player from Roster"},
      180, 26, Help, Close, 159, "Close Roster File");
  ControlDesc print =
      browse::ListButton(Print, "Print", {180, 83, 52, 15}, "Print Team Roster", "Print");
  // Checked each time the description is built. The name must match the one RosterListWindow
  // passes to its base.
  print.disabled = !isRegistered("TeamRosterRpt");
  d.controls.push_back(print);
  // Players from a spreadsheet's CSV file, under Print.
  d.controls.push_back(browse::ListButton(Import, "&Import...", {180, 102, 52, 15},
                                          "Add Players from a Spreadsheet File", "Insert"));
  return d;
}

// The roster window: the team drop list above the roster list, and the tab named after the
// team at every refresh.
class RosterListWindow : public browse::TeamListWindow {
 public:
  RosterListWindow()
      : TeamListWindow(RosterBrowse(), RosterWindow::Teams, RosterWindow::Print,
                       RosterWindow::Sheet, "TeamRosterRpt") {}

 protected:
  void opened() override {
    TeamListWindow::opened();
    nameTab();
  }
  void refreshed(browse::BrowseList&) override { nameTab(); }
  QCoro::Task<bool> handle(const runtime::Event& e) override {
    if (!e.accepted(RosterWindow::Import)) co_return co_await TeamListWindow::handle(e);
    for (auto& l : lists()) l->GetRecord();
    // The steps below wait until the import has finished, and run even if it added nobody, since
    // no result is taken from it.
    co_await ImportRoster(Glo.TeaSysid, teamShown(), window().widget());
    // The players added show in the list, the highlight kept.
    state().forceRefresh = true;
    refresh();
    window().activate();
    window().select(RosterWindow::List);
    co_return true;
  }

 private:
  // "Hawks" gives "Hawks Team Roster". When the selected team belongs to another season,
  // teamShown() is empty and the tab reads " Team Roster", though that team's players are still
  // listed.
  void nameTab() { window().setText(RosterWindow::Tab, teamShown() + " Team Roster"); }
};

}  // namespace

browse::BrowseDefinition TeamsBrowse() {
  using namespace TeamsList;
  browse::BrowseDefinition b;
  b.procedure = "ViewTeams";
  b.caption = "View Team Information";
  b.helpTopic = "~Teams";
  b.layoutStamp = "712583884200";
  // Must agree with the controls numbered in TeamsList, List = 1 to Close = 6.
  b.layoutControls = 6;
  b.closeButton = Close;
  b.helpButton = Help;
  b.files = {FileId::Teams};
  b.window = TeamsWindow();
  b.needsActiveSeason = "Set the Active Season Before Adding Teams to the Database.";
  browse::ListDefinition l = browse::ActiveSeasonTeams();
  // The active season the page was read under goes back into Glo:SeaSysid with the row.
  l.carriedGlobals = {browse::GlobalVariable(Glo.SeaSysid)};
  // The form takes no arguments: Glo.Request tells it to insert, change or delete, and
  // Glo.Response brings back the outcome.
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
  // The Import button joins the layout memory, so the stamp differs from the eleven-control
  // design's: a layout remembered without it is measured again.
  b.layoutStamp = "712614181496";
  b.layoutControls = 12;
  b.closeButton = Close;
  b.helpButton = Help;
  b.files = {FileId::Config, FileId::Roster, FileId::Teams};
  b.window = RosterWindowDesc();
  b.needsActiveSeason = "Set the Active Season before Adding Players to Roster.";
  browse::ListDefinition l;
  l.file = FileId::Roster;
  // Orders a team's players by last name, then first, although the full name is shown: "Zoe Ash"
  // comes before "Mary Lee".
  l.key = RosKey::TEAPLAYERKEY;
  // Bound to the variable, not to its value at this moment: when Glo.TeaSysid goes from 1 to 2,
  // the open window moves to team 2's players.
  l.range = browse::Range{"ROS:TEASYSID", browse::GlobalVariable(Glo.TeaSysid)};
  // States the range's condition again, so the two must be changed together.
  l.filter = "ROS:TeaSysid = Glo:TeaSysid";
  l.stopOptions = browse::StopOptions::Digits;
  l.shown = {"ROS:FULLNAME"};
  l.carried = {"ROS:TEASYSID", "ROS:PLASYSID", "ROS:LASTNAME", "ROS:FIRSTNAME"};
  l.updateForm = [] { return UpdateRoster(); };
  l.list = List, l.add = Add, l.change = Change, l.remove = Delete;
  l.fileName = "Roster";
  b.lists = {l};
  return b;
}

runtime::Procedure ViewTeams() { co_await browse::RunBrowse(TeamsBrowse()); }

runtime::Procedure ViewRoster() {
  // Lives in the coroutine's frame, so it outlasts every suspension until run() completes.
  RosterListWindow window;
  co_await window.run();
}

void registerTeamWindows() {
  // Only the means of starting a window is stored; each call of the lambda begins a new procedure.
  registerProcedure("ViewTeams", [] { return ViewTeams(); });
  registerProcedure("ViewRoster", [] { return ViewRoster(); });
}

}  // namespace app

/*
 * Runs one dialog for six procedures: a row of texts gives the wording, the help topic and the
 * name of the report to start. RunSelectTeam builds the window from its row, fills the list, then
 * answers events until the window yields no more. The choice reaches the report through
 * Glo.TeaSysid alone, since the report is started without an argument. Both the dialogs and the
 * reports are found by name in the procedure registry, so the reports have to be registered before
 * Print is pressed.
 */
#include "app/reports/select_team.h"

#include <array>
#include <optional>

#include "app/dictionary/dictionary.h"
#include "app/forms/form_controls.h"
#include "app/forms/record_drop_list.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "app/shell/window_notices.h"
#include "platform/ui/help.h"
#include "platform/ui/keystroke.h"
#include "platform/ui/window.h"
#include "platform/windowlist/window_list.h"

namespace app::reports {

using forms::Button;
using forms::Control;
using runtime::ControlDesc;
using runtime::ControlType;
using runtime::Event;
using runtime::EventCode;

namespace {

constexpr int32_t kReportStack = 30000;

// The order is a contract: SelectTeam to SelectTeam6 ask for rows 1 to 6 by position. The last
// text of a row has to equal the name the report is registered under; a wrong one compiles and
// shows up just as a Print that starts nothing.
constexpr std::array<SelectionTexts, 6> kSelections{{
    {"SelectTeam", "Team Roster Report", "Select the team you want to print the roster for and",
     "click on the Print button.", "Print Roster for Selected Team",
     "Select Team to Print Roster For", "~Team_Roster_Report", "Select team to print roster for",
     "TeamRosterRpt"},
    {"SelectTeam2", "Game Statistics Report", "Select the team you want to print the games of and",
     "click on the Print button.", "Print Game Stats for Selected Team",
     "Select Team to Print Game Stats For", "~Game_Stats_Report",
     "Select team to print game records", "GameStatsRpt"},
    {"SelectTeam3", "Hitting Stats Report", "Select the team you want to print the hitting stats",
     "for and click on the Print button.", "Print Hitting Stats for Selected Team",
     "Select Team to Print Hitting Stats For", "~Hitting_Stats_Report",
     "Select team to print hitting stats", "TeamHitRpt"},
    {"SelectTeam4", "Pitching Stats Report", "Select the team you want to print the pitching stats",
     "for and click on the Print button.", "Print Pitching Stats for Selected Team",
     "Select Team to Print Pitching Stats For", "~Pitching_Stats_Report",
     "Select team to print pitching stats", "TeamPitchRpt"},
    {"SelectTeam5", "Fielding Stats Report", "Select the team you want to print the fielding stats",
     "for and click on the Print button.", "Print Fielding Stats for Selected Team",
     "Select Team to Print Fielding Stats For", "~Fielding_Stats_Report",
     "Select team to print fielding stats", "TeamFieldRpt"},
    {"SelectTeam6", "Base Running Stats Report",
     "Select the team you want to print the base running",
     "stats for and click on the Print button.", "Print Base Running Stats for Selected Team",
     "Select Team to Print Base Running Stats For", "~BaseRunning_Stats_Report",
     "Select team to print base running stats", "TeamBaseRpt"},
}};

}  // namespace

// Counts from 1, so Selection(3) is row 2, "SelectTeam3". With n = 0 the index wraps to a huge
// size_t, and at() throws for it as it does for n = 7.
const SelectionTexts& Selection(int n) { return kSelections.at(size_t(n - 1)); }

// The control numbers given here are the ones the event loop compares with and the tests click, so
// a control added here needs its number in SelectWindow and, if it can be pressed, a branch in
// RunSelectTeam.
runtime::WindowDesc SelectTeamWindow(const SelectionTexts& t) {
  using namespace SelectWindow;
  runtime::WindowDesc d = forms::FormWindow(t.title, {0, 0, 192, 87});
  d.font = "MS Sans Serif";
  d.fontPoints = 8;
  d.controls.push_back(Control(Line1, ControlType::Prompt, t.line1, {17, 8, 170, 10}));
  d.controls.push_back(Control(Line2, ControlType::Prompt, t.line2, {17, 20, 170, 10}));
  ControlDesc prompt = Control(TeamPrompt, ControlType::Prompt, "&Team:", {14, 42, 30, 10});
  // Ties the prompt to the list, which has no text of its own.
  prompt.labels = Teams;
  d.controls.push_back(prompt);
  ControlDesc teams = Control(Teams, ControlType::DropList, "", {47, 40, 131, 12}, t.listTip);
  teams.format = "100L(2)@s25@";
  d.controls.push_back(teams);
  ControlDesc print = Control(Print, ControlType::Button, "&Print", {12, 68, 50, 15}, t.printTip);
  print.icon = "Print";
  print.defaultButton = true;
  d.controls.push_back(print);
  ControlDesc cancel =
      Control(Cancel, ControlType::Button, "Cancel", {71, 68, 50, 15}, "Cancel and do not print");
  cancel.icon = "Cancel";
  cancel.cancelButton = true;
  d.controls.push_back(cancel);
  ControlDesc help =
      Control(Help, ControlType::Button, "&Help", {130, 68, 50, 15}, "Open the Help File");
  help.icon = "Help";
  d.controls.push_back(help);
  return d;
}

// A coroutine that keeps `t` as a reference across its waits. The rows of kSelections live as long
// as the program; a temporary SelectionTexts would be gone after the first suspension.
runtime::Procedure RunSelectTeam(const SelectionTexts& t) {
  using namespace SelectWindow;
  runtime::ForgetRightClick();
  // Glo is shared by the whole program, so what an earlier procedure left in these two is cleared
  // before the first wait.
  Glo.Request = 0;
  Glo.Response = 0;
  // Declared before the window and the list so that it is released after them: the list reads the
  // teams file.
  FileUse files{FileId::Teams};
  runtime::Window w{SelectTeamWindow(t)};
  forms::RecordDropList teams(w, Teams, forms::ActiveSeasonTeams());
  // Taken while the window is open, because the window list entry is removed by this number after
  // the loop.
  const auto handle = static_cast<uint32_t>(w.handle());
  bool enlisted = false;
  while (Event e = co_await w.nextEvent()) {
    // Events dealt with here never reach the switch below.
    if (HandleComeToFrontOrMinimize(w, e)) continue;
    switch (e.code()) {
      case EventCode::OpenWindow:
        runtime::EnlistWindow(handle, static_cast<uint16_t>(handle), 0, "Mainwindow", t.listCaption,
                              t.procedure);
        enlisted = true;
        if (!teams.fill(Glo.TeaSysid)) w.close();  // message 35 shown: nothing is printed
        w.display();
        w.select(Teams);
        break;
      case EventCode::GainFocus: w.display(); break;
      case EventCode::Accepted:
        // choose() may give no team; the selection then stays as it was.
        if (e.control() == Teams) {
          // The pick is the program's selected team at once, whatever the dialog ends with.
          if (std::optional<int32_t> team = teams.choose()) Glo.TeaSysid = *team;
        } else if (e.control() == Print) {
          // close() does not leave the loop, so the start below still runs. The report is not
          // awaited, and an empty function for an unregistered name is passed over.
          w.close();
          if (runtime::ProcedureFunction report = registeredProcedure(t.report))
            runtime::Start(report, kReportStack);
        } else if (e.control() == Cancel) {
          w.close();
        } else if (e.control() == Help) {
          runtime::OpenHelpTopic(t.helpTopic);
        }
        break;
      default: break;
    }
  }
  // Skipped when the loop ended before OpenWindow came, as nothing was entered then. The response
  // is the same after Print as after Cancel, so it does not tell whether a report was started.
  if (enlisted) runtime::DelistWindow(handle);
  Glo.Response = Resp::Cancelled;
}

}  // namespace app::reports

namespace app {

using reports::RunSelectTeam;
using reports::Selection;

runtime::Procedure SelectTeam() { return RunSelectTeam(Selection(1)); }
runtime::Procedure SelectTeam2() { return RunSelectTeam(Selection(2)); }
runtime::Procedure SelectTeam3() { return RunSelectTeam(Selection(3)); }
runtime::Procedure SelectTeam4() { return RunSelectTeam(Selection(4)); }
runtime::Procedure SelectTeam5() { return RunSelectTeam(Selection(5)); }
runtime::Procedure SelectTeam6() { return RunSelectTeam(Selection(6)); }

// These names repeat the first text of the rows, under which the open dialogs stand in the window
// list. Change both together.
void registerSelectionWindows() {
  registerProcedure("SelectTeam", [] { return SelectTeam(); });
  registerProcedure("SelectTeam2", [] { return SelectTeam2(); });
  registerProcedure("SelectTeam3", [] { return SelectTeam3(); });
  registerProcedure("SelectTeam4", [] { return SelectTeam4(); });
  registerProcedure("SelectTeam5", [] { return SelectTeam5(); });
  registerProcedure("SelectTeam6", [] { return SelectTeam6(); });
}

}  // namespace app

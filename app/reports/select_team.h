// The team selection windows SelectTeam ... SelectTeam6: one dialog definition with six sets of
// texts, each asking for the team of one report before it prints.
//
// The dialog lists the active season's teams (TEA:SEANAMEKEY order, by name) with the selected
// team (Glo:TeaSysid) shown when it is among them. Picking a team makes it the selected team of
// the whole program at once (Glo:TeaSysid; the configuration record is not written), so a pick
// stays after Cancel. Print closes the dialog and starts its report on a thread of its own,
// nobody waiting for it: the report prints the team now selected, the picked one or else the
// one selected before the dialog opened. The dialog enters the window list under its procedure
// name, so the frame keeps one copy of each and brings an open one to the front; after Print
// the same report can be asked for again while the first still prints.
#pragma once

#include <string>

#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace app::reports {

struct SelectionTexts {
  const char* procedure;  // "SelectTeam"
  const char* title;      // "Team Roster Report"
  const char* line1;      // the two instruction lines
  const char* line2;
  const char* printTip;     // "Print Roster for Selected Team"
  const char* listTip;      // "Select Team to Print Roster For"
  const char* helpTopic;    // "~Team_Roster_Report"
  const char* listCaption;  // in the window list: "Select team to print roster for"
  const char* report;       // the report started: "TeamRosterRpt"
};

// The six, SelectTeam first.
const SelectionTexts& Selection(int n);  // n = 1 .. 6

namespace SelectWindow {
enum : int { Line1 = 1, Line2, TeamPrompt, Teams, Print, Cancel, Help };
}

runtime::WindowDesc SelectTeamWindow(const SelectionTexts& texts);
runtime::Procedure RunSelectTeam(const SelectionTexts& texts);

}  // namespace app::reports

namespace app {

runtime::Procedure SelectTeam();
runtime::Procedure SelectTeam2();
runtime::Procedure SelectTeam3();
runtime::Procedure SelectTeam4();
runtime::Procedure SelectTeam5();
runtime::Procedure SelectTeam6();

// The six selection windows, entered in the procedure registry under their names (the Reports
// menu opens them).
void registerSelectionWindows();

}  // namespace app

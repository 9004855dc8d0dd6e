// The statistics windows: `ViewTeamStats` lists the active season's teams by name and shows the
// highlighted team's season totals on five tabs (Game Stats, Hitting, Pitching, Base Running,
// Fielding), each with a Print button that starts the tab's team report; its "Player Stats"
// button opens `ViewPlyrStats`, the team's players by last name with their totals on four tabs,
// and waits for it. Both are list definitions on the browse engine. Nothing in them writes a
// record: the figures are display fields bound to the record buffers, which the list fills from
// the highlighted row.
//
// Each opening of ViewTeamStats first runs TotalPlyrStats and then TotlTeamStats (their progress
// windows show); the window opens whether they completed or were cancelled. The highlighted team
// becomes the selected team (Glo:TeaSysid); an empty list selects no team (0).
#pragma once

#include "app/browse/browse_window.h"
#include "platform/ui/procedure.h"

namespace app {

runtime::Procedure ViewTeamStats();
runtime::Procedure ViewPlyrStats();
// The windows' definitions (for their tests and pictures).
browse::BrowseDefinition TeamStatsBrowse();
browse::BrowseDefinition PlayerStatsBrowse();

// The controls both windows start with; the figures of the tabs follow, then the buttons.
namespace StatsWindow {
enum : int { Sheet = 1, Tab, List, FigureSheet };
}
// A control of a statistics window by what it shows: a tab by its label ("Pitching"), a figure
// by its field ("TEA:ERA"), a tab's Print button ("Print Pitching"), a button by its text
// ("Player Stats", "Help", "Close"); 0 when the window has none.
int TeamStatsControl(std::string_view what);
int PlayerStatsControl(std::string_view what);

// ViewTeamStats with the frame: the Stats button and "Team S&tatistics" open it.
void registerStatsWindows();

}  // namespace app

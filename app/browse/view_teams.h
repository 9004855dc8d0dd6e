// The teams list `ViewTeams`: the active season's teams by name, with the team form behind its
// buttons; the roster window `ViewRoster`: a drop list of the active season's teams choosing the
// selected team, and that team's players by last and first name on a tab that names the team,
// with the player form behind its buttons and the roster report behind Print. Both refuse to
// open while no season is active. And the registration of the two windows with the frame.
#pragma once

#include "app/browse/browse_window.h"
#include "platform/ui/procedure.h"

namespace app {

runtime::Procedure ViewTeams();
runtime::Procedure ViewRoster();
// The windows' definitions (for their tests and pictures).
browse::BrowseDefinition TeamsBrowse();
browse::BrowseDefinition RosterBrowse();

namespace TeamsList {
enum : int { List = 1, Add, Change, Delete, Help, Close };
}
namespace RosterWindow {
// Import stands under Print and comes before Help and Close in the Tab order.
enum : int {
  Teams = 1,
  TeamPrompt,
  Sheet,
  Tab,
  List,
  Add,
  Change,
  Delete,
  Print,
  Import,
  Help,
  Close
};
}  // namespace RosterWindow

// ViewTeams and ViewRoster with the frame: the Teams and Roster buttons and menu items open them.
void registerTeamWindows();

}  // namespace app

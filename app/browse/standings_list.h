// The standings of the active season in a list control: the Standings tab of the team
// statistics window. One line a team (team, played, won, lost, tied, winning percentage, games
// behind, runs for, runs against), best first, read afresh from the stored records through
// handles of their own; it writes nothing.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace app::browse {

// The list's format: its nine columns with their headings.
std::string StandingsListFormat();

// Fills `list` of `w` with the standings of Glo:SeaSysid (TEAMS and GAMES taken into use while
// they are read).
void ShowStandings(runtime::Window& w, int list);

}  // namespace app::browse

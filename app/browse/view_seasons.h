// The seasons list `ViewSeasons`: every season by year and description, the active one marked
// " (active)", with the season form behind its buttons; while no season is active, the first
// Add, Change or Delete of each opening asks whether to set it now. And the registration of the
// season windows.
#pragma once

#include "app/browse/browse_window.h"
#include "platform/ui/procedure.h"

namespace app {

runtime::Procedure ViewSeasons();
// The list's definition (for its tests and pictures).
browse::BrowseDefinition SeasonsBrowse();

namespace SeasonsList {
enum : int { List = 1, Add, Change, Delete, Close, Help };
}

// ViewSeasons and ActiveSeason with the frame: the Season button, the Seasons menu item and
// the active-season menu item open them.
void registerSeasonWindows();

}  // namespace app

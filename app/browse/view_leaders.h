// The league leaders window `ViewLeaders`: for the active season, the ten best players of the
// league in batting average, home runs, runs batted in, earned run average and strikeouts, one
// tab a category, each line with the player's rank, name, team and figure; the qualifying rule
// of PLATEBOX.INI ([Leaders] AtBatsPerGame, InningsPerGame) under them; Print starts the
// League Leaders report. It reads the stored season totals through handles of its own, again
// whenever it gains the focus, and writes nothing. The frame keeps one copy of it.
#pragma once

#include "app/browse/browse_window.h"
#include "platform/ui/procedure.h"

namespace app {

runtime::Procedure ViewLeaders();
browse::BrowseDefinition LeadersBrowse();

namespace LeadersWindow {
// The sheet, then a tab and its list for each category in the order of kLeaderCategories.
enum : int { Sheet = 1, FirstTab = 2, Rule = 12, Print, Help, Close };
inline constexpr int TabOf(int category) { return FirstTab + 2 * category; }
inline constexpr int ListOf(int category) { return FirstTab + 2 * category + 1; }
}  // namespace LeadersWindow

// ViewLeaders with the frame: "League &Leaders" on the File menu opens it.
void registerLeadersWindow();

}  // namespace app

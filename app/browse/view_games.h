// The games window `ViewGames`, in which a team's season is kept: the selected team's games,
// newest first, and for the highlighted game every player's figures in it. The statistics list
// follows the games list: whenever the highlighted game changes (a new selection, a game added,
// changed or deleted, the window gaining the focus) it is rebuilt for that game.
#pragma once

#include "app/browse/browse_window.h"
#include "platform/ui/procedure.h"

namespace app {

runtime::Procedure ViewGames();
// The window's definition (for its tests and pictures).
browse::BrowseDefinition GamesBrowse();

namespace GamesWindow {
enum : int {
  Teams = 1,
  TeamPrompt,
  Sheet,
  GamesTab,
  Games,
  GameAdd,
  GameChange,
  GameDelete,
  StatsTab,
  Stats,
  StatsAdd,
  StatsChange,
  StatsDelete,
  Print,
  Close,
  Help
};
}

// ViewGames with the frame: the Games button and menu item open it.
void registerGameWindows();

}  // namespace app

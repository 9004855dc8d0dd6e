// The game form and the per-game form.
//
// UpdateGames adds, changes and deletes a GAMES record on the request of the games list. It
// derives the outcome from the score and keeps the team's won/lost record step by step: a game
// played counts in TEA:GAMESPLAYED whatever its outcome, a win in TEA:GAMESWON, a loss in
// TEA:GAMESLOST and a tie in neither, so that games played is always won + lost + ties; a
// changed outcome moves the game between those counts and a deleted game leaves them. The team
// is rewritten in the game's own transaction (the game's write or delete and the team's step are
// committed together or not at all), so no station and no crash ever sees the team's record
// disagree with its games. Its delete runs inside its window (OK becomes "Delete").
//
// UpdateStats adds, changes and deletes one player's figures for one game (a STATS record), on
// the request of the games window's statistics list. It stores the typed figures and two sums,
// STS:HITS and STS:SAC; it updates no total.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/shell/show_warning.h"

#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace app {

runtime::Procedure UpdateGames();
runtime::Procedure UpdateStats();

// The windows as data (for their tests and pictures).
runtime::WindowDesc UpdateGamesWindow();
runtime::WindowDesc UpdateStatsWindow();

// GAM:OUTCOME from the score: "Won", "Lost" or "Tie".
const char* GameOutcome(int runsFor, int runsAgainst);

// The team's won/lost step for the game in the GAMES buffer written (insert, change: its outcome
// was `oldOutcome` as stored) or deleted (the game as read again by the delete), ending with the
// team's rewrite; done inside the game's transaction (CompanionWrite of referential_integrity.h).
// False when the team could not be rewritten, with message 15 naming "Teams" in `failure`.
bool TeamStep(int32_t request, std::string_view oldOutcome, PendingWarning& failure);

// The control numbers of the game form.
namespace GameForm {
enum : int {
  Sheet = 1,
  Tab,
  DatePrompt,
  Date,
  TypePrompt,
  GameType,
  OpponentPrompt,
  Opponent,
  InningsPrompt,
  Innings,
  RunsForPrompt,
  RunsFor,
  RunsAgainstPrompt,
  RunsAgainst,
  Ok,
  Cancel,
  Help
};
}

// The control numbers of the per-game form; each figure's spin box (or the decision's drop list)
// is numbered by StatsFieldControl, its prompt one below it.
namespace StatsForm {
enum : int {
  Sheet = 1,
  Tab,
  PlayerPrompt,
  Player,
  Figures,
  HittingTab,
  PitchingTab,
  RunningTab,
  FieldingTab,
  FirstFigure = 10,
  Ok = 100,
  Cancel,
  Help
};
}
// The control of a figure ("STS:SINGLES"); 0 for a field not on the form.
int StatsFieldControl(std::string_view field);

}  // namespace app

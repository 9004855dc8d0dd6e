// The season form and the active-season window.
//
// UpdateSeasons adds, changes and deletes a SEASON record on the request of the seasons list;
// ActiveSeason chooses the active season and keeps it in the one CONFIG record (CFG:SEASYSID,
// CFG:DESCRIPTION) and in Glo:SeaSysid and Glo:SeaDesc, which the frame's status line shows.
// Deleting the active season clears the active season.
#pragma once

#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace app {

// With `offerActiveSeason`, the form's closing step asks "Do You Want to Set the Active Season
// Now?" while no season is active; the seasons list asks it itself, once per opening.
runtime::Procedure UpdateSeasons(bool offerActiveSeason = true);
runtime::Procedure ActiveSeason();
// The question, when no season is active; Yes runs ActiveSeason and waits for it.
runtime::Procedure OfferActiveSeason();

// The windows as data (for their tests and pictures).
runtime::WindowDesc UpdateSeasonsWindow();
runtime::WindowDesc ActiveSeasonWindow();

// SEA:FULLDESC from SEA:YEAR and SEA:DESCRIPTION: "1997 Spring League".
void ComputeSeasonFullDescription();

// The control numbers of the two windows.
namespace SeasonForm {
enum : int { Sheet = 1, Tab, YearPrompt, Year, DescriptionPrompt, Description, Ok, Cancel, Help };
}
namespace ActiveSeasonForm {
enum : int { Prompt = 1, Seasons, Ok, Cancel, Help };
}

}  // namespace app
